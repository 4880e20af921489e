/*
 * Wraps the partner list and invite actions, each in one RunRequest call under kModule.
 */
#include "requests/partners_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Partners_Base";

}  // namespace

int32_t Partners_partners_list(AccountSession& session) {
  // The list request always sends a single 0.
  return RunRequest(session, kModule, "partners_list", RequestArgs({0}));
}

int32_t Partners_partners_invite(AccountSession& session, int32_t partner_id) {
  return RunRequest(session, kModule, "partners_invite", RequestArgs({partner_id}));
}
