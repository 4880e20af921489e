#pragma once
// Requests of the game's mission box module ("Mod_MissionBox_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t MissionBox_get_award(AccountSession& session);
// The number of sweep boxes waiting; its reply sets DailyCounters.mission_box_awards.
int32_t MissionBox_get_state(AccountSession& session);
