/*
 * Wraps quest module actions, each in one RunRequest call under kModule. Only the availability
 * check reads session state; the rest pass their quest id straight through.
 */
#include "requests/quest_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Quest_Base";

}  // namespace

int32_t Quest_can_receive_quest(AccountSession& session, std::optional<int32_t> town_id) {
  // value_or reads the current town at call time. So a Town_enter_town sent just before changes
  // which town is asked about.
  return RunRequest(session, kModule, "can_receive_quest",
                    RequestArgs({town_id.value_or(session.player.current_town)}));
}

int32_t Quest_accept_quest(AccountSession& session, int32_t quest_id) {
  return RunRequest(session, kModule, "accept_quest", RequestArgs({quest_id}));
}

int32_t Quest_list_player_quest(AccountSession& session) {
  return RunRequest(session, kModule, "list_player_quest", RequestArgs({}));
}

int32_t Quest_npc_info_by_questid(AccountSession& session, int32_t quest_id) {
  return RunRequest(session, kModule, "npc_info_by_questid", RequestArgs({quest_id}));
}

int32_t Quest_complete_quest(AccountSession& session, int32_t quest_id) {
  return RunRequest(session, kModule, "complete_quest", RequestArgs({quest_id}));
}
