#pragma once
// Requests of the game's research module ("Mod_Research_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t Research_research_upgrade(AccountSession& session, int32_t research_id);
// The research list; the login's data load asks with n 0.
int32_t Research_research_list(AccountSession& session, int32_t n = 0);
