#pragma once
// Requests of the game's treasure hunt module ("Mod_TreasureHunt_Base"): each sends one request,
// waits for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t TreasureHunt_open_panel(AccountSession& session);
int32_t TreasureHunt_enter_level(AccountSession& session, int32_t level_id);
// mode: the value of result code "TreasureHunt.CM_SINGLE" or "TreasureHunt.CM_BATCH".
int32_t TreasureHunt_set_challenge_mode(AccountSession& session, int32_t mode);
// Sends the result code "TreasureHunt.CIT_NORMAL" between the two (0 when the table lacks it).
// gesture: 10 to 12.
int32_t TreasureHunt_challenge(AccountSession& session, int32_t level, int32_t gesture);
