#pragma once
// Requests of the game's zodiac module ("Mod_Zodiac_Base"). Each sends one request and waits
// for its reply (core/request_routine.h): 1 when it was sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t Zodiac_zodiac_info(AccountSession& session);
int32_t Zodiac_challenge(AccountSession& session);
