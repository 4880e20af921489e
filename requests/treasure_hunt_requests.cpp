/*
 * Wraps the treasure hunt actions, each one RunRequest call under kModule. Only the challenge adds
 * a value of its own, looked up from the protocol's result code table.
 */
#include "requests/treasure_hunt_requests.h"

#include <string_view>

#include "core/account_session.h"
#include "core/protocol.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_TreasureHunt_Base";

}  // namespace

int32_t TreasureHunt_open_panel(AccountSession& session) {
  return RunRequest(session, kModule, "open_panel", RequestArgs({}));
}

int32_t TreasureHunt_enter_level(AccountSession& session, int32_t level_id) {
  return RunRequest(session, kModule, "enter_level", RequestArgs({level_id}));
}

int32_t TreasureHunt_set_challenge_mode(AccountSession& session, int32_t mode) {
  return RunRequest(session, kModule, "set_challenge_mode", RequestArgs({mode}));
}

int32_t TreasureHunt_challenge(AccountSession& session, int32_t level, int32_t gesture) {
  return RunRequest(session, kModule, "challenge",
                    RequestArgs({level, ResultCodeValue("TreasureHunt.CIT_NORMAL"), gesture}));
}
