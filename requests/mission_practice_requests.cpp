/*
 * Sends the mission practice start request through one RunRequest call, with the module name fixed
 * in kModule and the three values in their listed order.
 */
#include "requests/mission_practice_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_MissionPractice_Base";

}  // namespace

int32_t MissionPractice_start_practice(AccountSession& session, int32_t mission_id, int32_t energy,
                                       int32_t sell_drops) {
  return RunRequest(session, kModule, "start_practice",
                    RequestArgs({mission_id, energy, sell_drops}));
}
