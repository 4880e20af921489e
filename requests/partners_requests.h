#pragma once
// Requests of the game's partner module ("Mod_Partners_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t Partners_partners_list(AccountSession& session);
int32_t Partners_partners_invite(AccountSession& session, int32_t partner_id);
