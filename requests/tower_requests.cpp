/*
 * Wraps the tower actions, each one RunRequest call with default options under kModule. The two
 * challenge starts share the same pair of flags. The single challenge also takes a layer and sends
 * it before them.
 */
#include "requests/tower_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Tower_Base";

}  // namespace

int32_t Tower_get_tower_info(AccountSession& session) {
  return RunRequest(session, kModule, "get_tower_info", RequestArgs({}));
}

int32_t Tower_reset_layer(AccountSession& session) {
  return RunRequest(session, kModule, "reset_layer", RequestArgs({}));
}

int32_t Tower_stop_auto_challenge(AccountSession& session) {
  return RunRequest(session, kModule, "stop_auto_challenge", RequestArgs({}));
}

int32_t Tower_start_auto_challenge(AccountSession& session, int32_t first_flag,
                                   int32_t second_flag) {
  return RunRequest(session, kModule, "start_auto_challenge",
                    RequestArgs({first_flag, second_flag}));
}

int32_t Tower_start_challenge(AccountSession& session, int32_t layer, int32_t first_flag,
                              int32_t second_flag) {
  // The order is layer, first_flag, second_flag. All three are int32_t, so swapping arguments at a
  // call site changes the request without a compile error.
  return RunRequest(session, kModule, "start_challenge",
                    RequestArgs({layer, first_flag, second_flag}));
}
