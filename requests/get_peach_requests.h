#pragma once
// Requests of the game's peach module ("Mod_GetPeach_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t GetPeach_peach_info(AccountSession& session);
int32_t GetPeach_player_info(AccountSession& session);
int32_t GetPeach_get_peach(AccountSession& session);
