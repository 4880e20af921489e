#pragma once
// Requests of the game's zone login gift module ("Mod_Qzone_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t Qzone_get_can_get_login_gift(AccountSession& session);
int32_t Qzone_get_login_gift(AccountSession& session, int32_t gift_level);
