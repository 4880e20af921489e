/*
 * Sends the mission box requests, get_award and get_state, each with no fields and one round trip
 * per call.
 */
#include "requests/mission_box_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_MissionBox_Base";

}  // namespace

int32_t MissionBox_get_award(AccountSession& session) {
  return RunRequest(session, kModule, "get_award", RequestArgs({}));
}

int32_t MissionBox_get_state(AccountSession& session) {
  return RunRequest(session, kModule, "get_state", RequestArgs({}));
}
