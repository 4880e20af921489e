#pragma once
// Requests of the game's worship module ("Mod_WorshipMars_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

// kind: 1 to 3.
int32_t WorshipMars_incense(AccountSession& session, int32_t kind);
