#pragma once
// Requests of the game's hero mission module ("Mod_HeroMission_Base"): each sends one request,
// waits for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t HeroMission_get_hero_mission_list(AccountSession& session, int32_t town_id);
