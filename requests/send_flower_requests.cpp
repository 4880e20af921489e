/*
 * Wraps the flower ranking query and the flower gift, each in one RunRequest call under kModule.
 */
#include "requests/send_flower_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_SendFlower_Base";

}  // namespace

int32_t SendFlower_send_flower_ranking(AccountSession& session) {
  return RunRequest(session, kModule, "send_flower_ranking", RequestArgs({}));
}

int32_t SendFlower_send_player_flower(AccountSession& session, int32_t player_id,
                                      int32_t flower_choice) {
  // Sends the target player first and the choice second. flower_choice is not range-checked here.
  return RunRequest(session, kModule, "send_player_flower",
                    RequestArgs({player_id, flower_choice}));
}
