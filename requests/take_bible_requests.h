#pragma once
// Requests of the game's escort and robbery module ("Mod_TakeBible_Base"): each sends one request,
// waits for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t TakeBible_open_take_bible(AccountSession& session);
int32_t TakeBible_get_rob_take_bible_cd_time(AccountSession& session);
int32_t TakeBible_get_take_bible_info(AccountSession& session);
int32_t TakeBible_refresh(AccountSession& session);
int32_t TakeBible_start_take_bible(AccountSession& session);
// Does not wait for the reply: returns 500 ms after the send.
int32_t TakeBible_close_take_bible(AccountSession& session);
// player_id: the escort's player.
int32_t TakeBible_get_player_take_bible(AccountSession& session, int32_t player_id);
// player_id: the escort's player.
int32_t TakeBible_rob(AccountSession& session, int32_t player_id);
