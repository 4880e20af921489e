#pragma once
// Requests of the game's roll cake module ("Mod_RollCake_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t RollCake_get_count(AccountSession& session);
int32_t RollCake_get_state(AccountSession& session);
int32_t RollCake_roll(AccountSession& session);
int32_t RollCake_get_award(AccountSession& session);
