#pragma once
// Requests of the game's mission box module ("Mod_MissionBox_Base"). Each sends one request and
// waits for its reply (core/request_routine.h): 1 when it was sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t MissionBox_get_award(AccountSession& session);
