/*
 * Wraps player module actions in RunRequest calls, some of which write session state first. The
 * war cooldown query records which activity it asks about, under a query id. The practice start
 * ends its wait on a separate notice. The server time call also arms the watchdog.
 */
#include "requests/player_requests.h"

#include <algorithm>

#include "core/account_session.h"
#include "core/request_routine.h"
#include "core/session_ref.h"

namespace {

constexpr char kModule[] = "Mod_Player_Base";

}  // namespace

int32_t Player_get_player_war_cd_time(AccountSession& session, int32_t activity) {
  // This static counter is shared by every call across all sessions, so each query id is unique
  // and ids start at 1.
  static uint64_t last_query = 0;
  const uint64_t query = ++last_query;
  session.activity.war_activity = activity;
  // The (id, activity) pair is queued before sending, so a reply that arrives during the wait can
  // find and take it.
  session.activity.war_cd_queries.push_back({query, activity});
  SessionRef ref(session);
  const int32_t sent =
      RunRequest(session, kModule, "get_player_war_cd_time", RequestArgs({activity}));
  // Still listed: no reply took it. A late reply must not be read as the answer of a later
  // query for another activity.
  auto& queries = session.activity.war_cd_queries;
  // Searches by id, so only this call's entry is removed, whatever else the list holds.
  auto it = std::find_if(queries.begin(), queries.end(),
                         [query](const auto& q) { return q.id == query; });
  if (it != queries.end()) queries.erase(it);
  // Returns the send result even when the entry had to be removed for lack of a reply.
  return sent;
}

int32_t Player_get_player_camp_salary(AccountSession& session) {
  return RunRequest(session, kModule, "get_player_camp_salary", RequestArgs({}));
}

int32_t Player_start_practice(AccountSession& session) {
  RequestOptions options;
  // awaited_action moves the end of the wait from this request's own reply to the named action.
  options.awaited_action = "practice_notify";
  return RunRequest(session, kModule, "start_practice", RequestArgs({}), options);
}

int32_t Player_get_practice_data(AccountSession& session) {
  return RunRequest(session, kModule, "get_practice_data", RequestArgs({}));
}

int32_t Player_get_player_info(AccountSession& session) {
  return RunRequest(session, kModule, "get_player_info", RequestArgs({}));
}

int32_t Player_get_game_assistant_info(AccountSession& session) {
  return RunRequest(session, kModule, "get_game_assistant_info", RequestArgs({}));
}

int32_t Player_server_time(AccountSession& session) {
  // Set before sending, so the watchdog is armed even when the send fails and RunRequest returns
  // 0.
  session.countdowns[CountdownSlot::watchdog] = 1;
  return RunRequest(session, kModule, "server_time", RequestArgs({}));
}
