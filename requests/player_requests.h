#pragma once
// Requests of the game's player module ("Mod_Player_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

// Stores the activity first: its reply puts the seconds into that activity's countdown.
// activity: 13 mission fights, 17 peaches, 19 tower, 20 zodiac, 23 heroes war.
int32_t Player_get_player_war_cd_time(AccountSession& session, int32_t activity = 13);
int32_t Player_get_player_camp_salary(AccountSession& session);
// Its own reply has no fields; the wait ends with the next "practice_notify".
int32_t Player_start_practice(AccountSession& session);
int32_t Player_get_practice_data(AccountSession& session);
int32_t Player_get_player_info(AccountSession& session);
int32_t Player_get_game_assistant_info(AccountSession& session);
// Also the keep-alive: arms the watchdog before anything else; the reply clears it.
int32_t Player_server_time(AccountSession& session);
