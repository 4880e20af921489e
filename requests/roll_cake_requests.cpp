/*
 * Wraps the roll cake actions, each as one argument-free RunRequest call under kModule with
 * default options. None reads or writes session state directly.
 */
#include "requests/roll_cake_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_RollCake_Base";

}  // namespace

int32_t RollCake_get_count(AccountSession& session) {
  return RunRequest(session, kModule, "get_count", RequestArgs({}));
}

int32_t RollCake_get_state(AccountSession& session) {
  return RunRequest(session, kModule, "get_state", RequestArgs({}));
}

int32_t RollCake_roll(AccountSession& session) {
  return RunRequest(session, kModule, "roll", RequestArgs({}));
}

int32_t RollCake_get_award(AccountSession& session) {
  return RunRequest(session, kModule, "get_award", RequestArgs({}));
}
