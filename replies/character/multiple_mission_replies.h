#pragma once
// Replies of the team dungeon module (Mod_MultipleMission_Base): the panel with its lists of
// teams and dungeons, the challenge check, the cool-down, the time windows, and the steps of a
// team: create, join, team information and fight, the server's notices, the war result and
// leaving the war.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/json.h"

struct AccountSession;
struct TeamDungeonEntry;

void DispatchMultipleMissionReply(AccountSession& session, std::string_view action,
                                  const Json& reply);

void OnMultipleMission_open_multiple_mission(AccountSession& session, const Json& reply);
void OnMultipleMission_check_is_can_challenge(AccountSession& session, const Json& reply);
void OnMultipleMission_get_player_cd_time(AccountSession& session, const Json& reply);
void OnMultipleMission_get_multiple_mission_status(AccountSession& session, const Json& reply);
void OnMultipleMission_create_multiple_mission_team(AccountSession& session, const Json& reply);
void OnMultipleMission_join_multiple_mission_team(AccountSession& session, const Json& reply);
void OnMultipleMission_get_player_team_info(AccountSession& session, const Json& reply);
void OnMultipleMission_fight_multiple_mission(AccountSession& session, const Json& reply);
void OnMultipleMission_notify(AccountSession& session, const Json& reply);
void OnMultipleMission_get_war_result(AccountSession& session, const Json& reply);
void OnMultipleMission_leave_multiple_mission_war(AccountSession& session, const Json& reply);
void OnMultipleMission_notify_drop_team(AccountSession& session, const Json& reply);
void OnMultipleMission_notify_new_team(AccountSession& session, const Json& reply);
void OnMultipleMission_notify_update_member_number(AccountSession& session, const Json& reply);

// Sorts by key, highest first when descending is 1, lowest first when 0; entries with equal
// keys keep their order, so a team appended goes behind the listed ones of its key.
void SortTeamList(std::vector<TeamDungeonEntry>& list, int32_t descending);
