#pragma once
// Requests of the game's team dungeon module ("Mod_MultipleMission_Base"): each sends one request,
// waits for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t MultipleMission_open_multiple_mission(AccountSession& session);
int32_t MultipleMission_check_is_can_challenge(AccountSession& session);
// Waits 1 s at most and does not wait for the reply: returns 500 ms after the send.
int32_t MultipleMission_close_multiple_mission(AccountSession& session);
int32_t MultipleMission_get_player_cd_time(AccountSession& session);
int32_t MultipleMission_get_player_team_info(AccountSession& session);
int32_t MultipleMission_join_multiple_mission_team(AccountSession& session, int32_t team_id);
// The team size sent is always 5.
// mission_id: a team-dungeon mission.
int32_t MultipleMission_create_multiple_mission_team(AccountSession& session, int32_t mission_id);
int32_t MultipleMission_get_multiple_mission_status(AccountSession& session);
int32_t MultipleMission_fight_multiple_mission(AccountSession& session);
// team_id: the team the player leaves the war of.
int32_t MultipleMission_leave_multiple_mission_war(AccountSession& session, int32_t team_id);
int32_t MultipleMission_get_war_result(AccountSession& session);
