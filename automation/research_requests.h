#pragma once
// Requests of the game's research module ("Mod_Research_Base"). Each sends one request and waits
// for its reply (core/request_routine.h): 1 when it was sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t Research_research_upgrade(AccountSession& session, int32_t research_id);
