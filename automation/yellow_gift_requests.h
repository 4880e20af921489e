#pragma once
// Requests of the game's yellow-diamond gift module ("Mod_YellowGift_Base"). Each sends one request
// and waits for its reply (core/request_routine.h): 1 when it was sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t YellowGift_get_yellow_day_award(AccountSession& session);
int32_t YellowGift_yellow_gift_info(AccountSession& session);
