#pragma once
// Requests of the game's mission practice module ("Mod_MissionPractice_Base"): each sends one
// request, waits for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could
// not be.
#include <cstdint>

struct AccountSession;

// energy: the energy to spend.
// sell_drops: 1 sells what the sweep drops.
int32_t MissionPractice_start_practice(AccountSession& session, int32_t mission_id, int32_t energy,
                                       int32_t sell_drops);
