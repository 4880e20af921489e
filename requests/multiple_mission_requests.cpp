/*
 * Wraps each team dungeon action in one RunRequest call under the shared module name. Most use
 * RunRequest's default options. Closing the dungeon alone builds RequestOptions, with a one-second
 * limit and a pause instead of a reply wait. Team ids and mission ids pass through unchecked, in
 * call order.
 */
#include "requests/multiple_mission_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_MultipleMission_Base";

}  // namespace

int32_t MultipleMission_open_multiple_mission(AccountSession& session) {
  return RunRequest(session, kModule, "open_multiple_mission", RequestArgs({}));
}

int32_t MultipleMission_check_is_can_challenge(AccountSession& session) {
  return RunRequest(session, kModule, "check_is_can_challenge", RequestArgs({}));
}

int32_t MultipleMission_close_multiple_mission(AccountSession& session) {
  // seconds caps the wait at one second. pause_instead_of_wait makes RunRequest return after a
  // pause rather than on the reply, so a close that gets no answer does not hold the caller.
  RequestOptions options;
  options.seconds = 1;
  options.pause_instead_of_wait = true;
  return RunRequest(session, kModule, "close_multiple_mission", RequestArgs({}), options);
}

int32_t MultipleMission_get_player_cd_time(AccountSession& session) {
  return RunRequest(session, kModule, "get_player_cd_time", RequestArgs({}));
}

int32_t MultipleMission_get_player_team_info(AccountSession& session) {
  return RunRequest(session, kModule, "get_player_team_info", RequestArgs({}));
}

int32_t MultipleMission_join_multiple_mission_team(AccountSession& session, int32_t team_id) {
  return RunRequest(session, kModule, "join_multiple_mission_team", RequestArgs({team_id}));
}

int32_t MultipleMission_create_multiple_mission_team(AccountSession& session, int32_t mission_id) {
  // The 5 is hard-coded, so a different team size needs a new parameter here.
  return RunRequest(session, kModule, "create_multiple_mission_team", RequestArgs({mission_id, 5}));
}

int32_t MultipleMission_get_multiple_mission_status(AccountSession& session) {
  return RunRequest(session, kModule, "get_multiple_mission_status", RequestArgs({}));
}

int32_t MultipleMission_fight_multiple_mission(AccountSession& session) {
  return RunRequest(session, kModule, "fight_multiple_mission", RequestArgs({}));
}

int32_t MultipleMission_leave_multiple_mission_war(AccountSession& session, int32_t team_id) {
  // Leaving the war is keyed by team id, not by mission id.
  return RunRequest(session, kModule, "leave_multiple_mission_war", RequestArgs({team_id}));
}

int32_t MultipleMission_get_war_result(AccountSession& session) {
  return RunRequest(session, kModule, "get_war_result", RequestArgs({}));
}
