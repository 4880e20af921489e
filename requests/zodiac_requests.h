#pragma once
// Requests of the game's zodiac module ("Mod_Zodiac_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t Zodiac_zodiac_info(AccountSession& session);
int32_t Zodiac_challenge(AccountSession& session);
