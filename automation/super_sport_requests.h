#pragma once
// Requests of the game's arena module ("Mod_SuperSport_Base"). Each sends one request and waits
// for its reply (core/request_routine.h): 1 when it was sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t SuperSport_open_super_sport(AccountSession& session);
int32_t SuperSport_start_challenge(AccountSession& session, int32_t opponent_id);
