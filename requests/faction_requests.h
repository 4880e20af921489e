#pragma once
// Requests of the game's faction module ("Mod_Faction_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

// kind: 1 to 3.
int32_t Faction_incense(AccountSession& session, int32_t kind);
