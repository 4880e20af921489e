#pragma once
// Requests of the game's peach module ("Mod_GetPeach_Base"). Each sends one request and waits
// for its reply (core/request_routine.h): 1 when it was sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t GetPeach_peach_info(AccountSession& session);
int32_t GetPeach_player_info(AccountSession& session);
int32_t GetPeach_get_peach(AccountSession& session);
