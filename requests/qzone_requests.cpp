/*
 * Wraps the login gift check and claim, each in one RunRequest call. gift_level passes through as
 * given and is not checked here.
 */
#include "requests/qzone_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Qzone_Base";

}  // namespace

int32_t Qzone_get_can_get_login_gift(AccountSession& session) {
  return RunRequest(session, kModule, "get_can_get_login_gift", RequestArgs({}));
}

int32_t Qzone_get_login_gift(AccountSession& session, int32_t gift_level) {
  return RunRequest(session, kModule, "get_login_gift", RequestArgs({gift_level}));
}
