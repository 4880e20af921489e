/*
 * Wraps entering a town in one RunRequest call whose after_send hook writes the new town id into
 * the session's player state.
 */
#include "requests/town_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Town_Base";

}  // namespace

int32_t Town_enter_town(AccountSession& session, int32_t town_id) {
  RequestOptions options;
  options.after_send = [&session, town_id] { session.player.current_town = town_id; };
  return RunRequest(session, kModule, "enter_town", RequestArgs({town_id}), options);
}
