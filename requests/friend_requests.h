#pragma once
// Requests of the game's friend module ("Mod_Friend_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>
#include <string>

struct AccountSession;

int32_t Friend_get_friend_list(AccountSession& session, int32_t n = 12);
int32_t Friend_add_friend(AccountSession& session, const std::string& name);
