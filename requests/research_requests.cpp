/*
 * Wraps the research upgrade and list actions, each one RunRequest call with a single integer
 * argument passed through as given. Neither touches session state.
 */
#include "requests/research_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Research_Base";

}  // namespace

int32_t Research_research_upgrade(AccountSession& session, int32_t research_id) {
  return RunRequest(session, kModule, "research_upgrade", RequestArgs({research_id}));
}

int32_t Research_research_list(AccountSession& session, int32_t n) {
  return RunRequest(session, kModule, "research_list", RequestArgs({n}));
}
