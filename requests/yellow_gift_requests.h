#pragma once
// Requests of the game's yellow-diamond gift module ("Mod_YellowGift_Base"): each sends one
// request, waits for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could
// not be.
#include <cstdint>

struct AccountSession;

int32_t YellowGift_get_yellow_day_award(AccountSession& session);
int32_t YellowGift_yellow_gift_info(AccountSession& session);
