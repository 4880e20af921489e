/*
 * Wraps the incense action in one RunRequest call. kind is sent as given, without a range check.
 */
#include "requests/worship_mars_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_WorshipMars_Base";

}  // namespace

int32_t WorshipMars_incense(AccountSession& session, int32_t kind) {
  return RunRequest(session, kModule, "incense", RequestArgs({kind}));
}
