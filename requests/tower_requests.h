#pragma once
// Requests of the game's tower module ("Mod_Tower_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t Tower_get_tower_info(AccountSession& session);
int32_t Tower_reset_layer(AccountSession& session);
int32_t Tower_stop_auto_challenge(AccountSession& session);
int32_t Tower_start_auto_challenge(AccountSession& session, int32_t first_flag,
                                   int32_t second_flag);
int32_t Tower_start_challenge(AccountSession& session, int32_t layer, int32_t first_flag,
                              int32_t second_flag);
