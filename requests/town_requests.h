#pragma once
// Requests of the game's town module ("Mod_Town_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

// Stores the town id in the player's current town once the request is sent.
int32_t Town_enter_town(AccountSession& session, int32_t town_id);
