/*
 * Wraps each mission module action in one RunRequest call. Every wrapper passes the shared module
 * name and its arguments in call order, and none sets request options, so each uses RunRequest's
 * default options.
 */
#include "requests/mission_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Mission_Base";

}  // namespace

int32_t Mission_get_sections(AccountSession& session, int32_t town_id) {
  return RunRequest(session, kModule, "get_sections", RequestArgs({town_id}));
}

int32_t Mission_enter_mission(AccountSession& session, int32_t mission_id) {
  return RunRequest(session, kModule, "enter_mission", RequestArgs({mission_id}));
}

int32_t Mission_fight_monster(AccountSession& session, int32_t monster_id) {
  // The trailing 0 is fixed here, so callers cannot choose it.
  return RunRequest(session, kModule, "fight_monster", RequestArgs({monster_id, 0}));
}

// Actions without input still pass an empty RequestArgs.
int32_t Mission_rank_mission(AccountSession& session) {
  return RunRequest(session, kModule, "rank_mission", RequestArgs({}));
}

int32_t Mission_open_box(AccountSession& session) {
  return RunRequest(session, kModule, "open_box", RequestArgs({}));
}

int32_t Mission_pickup_award(AccountSession& session) {
  return RunRequest(session, kModule, "pickup_award", RequestArgs({}));
}
