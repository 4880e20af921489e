#pragma once
// Requests of the game's daily activity boxes ("Mod_Assistant_Base"): each sends one request,
// waits for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t Assistant_info(AccountSession& session);
// box: 1 to 9.
int32_t Assistant_get_award(AccountSession& session, int32_t box);
