/*
 * Sends the three peach requests, each with no fields: the peach info query, the player info query
 * and the picking request.
 */
#include "requests/get_peach_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_GetPeach_Base";

}  // namespace

int32_t GetPeach_peach_info(AccountSession& session) {
  return RunRequest(session, kModule, "peach_info", RequestArgs({}));
}

int32_t GetPeach_player_info(AccountSession& session) {
  return RunRequest(session, kModule, "player_info", RequestArgs({}));
}

int32_t GetPeach_get_peach(AccountSession& session) {
  return RunRequest(session, kModule, "get_peach", RequestArgs({}));
}
