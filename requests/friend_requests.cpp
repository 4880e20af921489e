/*
 * Sends the friend list request with a count as its only field, 12 unless the caller passes
 * another, and the add request with the player's name as a text field.
 */
#include "requests/friend_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Friend_Base";

}  // namespace

int32_t Friend_get_friend_list(AccountSession& session, int32_t n) {
  return RunRequest(session, kModule, "get_friend_list", RequestArgs({n}));
}

int32_t Friend_add_friend(AccountSession& session, const std::string& name) {
  return RunRequest(session, kModule, "add_friend", RequestArgs({name}));
}
