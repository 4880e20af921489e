#pragma once
// Requests of the game's mission practice module ("Mod_MissionPractice_Base"). Each sends one
// request and waits for its reply (core/request_routine.h): 1 when it was sent, 0 when it could not
// be.
#include <cstdint>

struct AccountSession;

// energy: the energy to spend.
// sell_drops: 1 sells what the sweep drops.
int32_t MissionPractice_start_practice(AccountSession& session, int32_t mission_id, int32_t energy,
                                       int32_t sell_drops);
