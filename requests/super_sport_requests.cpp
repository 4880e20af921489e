/*
 * Wraps opening the arena and challenging an opponent, each in one RunRequest call. The opponent
 * id is sent unchanged and unchecked.
 */
#include "requests/super_sport_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_SuperSport_Base";

}  // namespace

int32_t SuperSport_open_super_sport(AccountSession& session) {
  return RunRequest(session, kModule, "open_super_sport", RequestArgs({}));
}

int32_t SuperSport_start_challenge(AccountSession& session, int32_t opponent_id) {
  return RunRequest(session, kModule, "start_challenge", RequestArgs({opponent_id}));
}
