/*
 * Wraps the yellow-diamond daily award and gift info queries, each as one argument-free RunRequest
 * call under kModule with default options.
 */
#include "requests/yellow_gift_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_YellowGift_Base";

}  // namespace

int32_t YellowGift_get_yellow_day_award(AccountSession& session) {
  return RunRequest(session, kModule, "get_yellow_day_award", RequestArgs({}));
}

int32_t YellowGift_yellow_gift_info(AccountSession& session) {
  return RunRequest(session, kModule, "yellow_gift_info", RequestArgs({}));
}
