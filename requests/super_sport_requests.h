#pragma once
// Requests of the game's arena module ("Mod_SuperSport_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t SuperSport_open_super_sport(AccountSession& session);
int32_t SuperSport_start_challenge(AccountSession& session, int32_t opponent_id);
