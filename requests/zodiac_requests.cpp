/*
 * Wraps the zodiac info query and challenge, each one argument-free RunRequest call. Treasure hunt
 * also has an action named "challenge"; kModule keeps the two apart.
 */
#include "requests/zodiac_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Zodiac_Base";

}  // namespace

int32_t Zodiac_zodiac_info(AccountSession& session) {
  return RunRequest(session, kModule, "zodiac_info", RequestArgs({}));
}

int32_t Zodiac_challenge(AccountSession& session) {
  return RunRequest(session, kModule, "challenge", RequestArgs({}));
}
