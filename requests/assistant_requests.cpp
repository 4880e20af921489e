/*
 * Sends the daily activity box requests: info with no fields, and get_award with the box number as
 * its only field.
 */
#include "requests/assistant_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Assistant_Base";

}  // namespace

int32_t Assistant_info(AccountSession& session) {
  return RunRequest(session, kModule, "info", RequestArgs({}));
}

int32_t Assistant_get_award(AccountSession& session, int32_t box) {
  return RunRequest(session, kModule, "get_award", RequestArgs({box}));
}
