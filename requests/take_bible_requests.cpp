/*
 * Wraps the escort and robbery actions, each one RunRequest call under kModule. All but the close
 * use default options. The close sets pause_instead_of_wait, so it returns without a reply.
 * Actions aimed at another player take that player's id as their only argument.
 */
#include "requests/take_bible_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_TakeBible_Base";

}  // namespace

int32_t TakeBible_open_take_bible(AccountSession& session) {
  return RunRequest(session, kModule, "open_take_bible", RequestArgs({}));
}

int32_t TakeBible_get_rob_take_bible_cd_time(AccountSession& session) {
  return RunRequest(session, kModule, "get_rob_take_bible_cd_time", RequestArgs({}));
}

int32_t TakeBible_get_take_bible_info(AccountSession& session) {
  return RunRequest(session, kModule, "get_take_bible_info", RequestArgs({}));
}

int32_t TakeBible_refresh(AccountSession& session) {
  return RunRequest(session, kModule, "refresh", RequestArgs({}));
}

int32_t TakeBible_start_take_bible(AccountSession& session) {
  return RunRequest(session, kModule, "start_take_bible", RequestArgs({}));
}

int32_t TakeBible_close_take_bible(AccountSession& session) {
  RequestOptions options;
  // Unlike the team dungeon close, this one leaves seconds at its default value.
  options.pause_instead_of_wait = true;
  return RunRequest(session, kModule, "close_take_bible", RequestArgs({}), options);
}

int32_t TakeBible_get_player_take_bible(AccountSession& session, int32_t player_id) {
  return RunRequest(session, kModule, "get_player_take_bible", RequestArgs({player_id}));
}

int32_t TakeBible_rob(AccountSession& session, int32_t player_id) {
  return RunRequest(session, kModule, "rob", RequestArgs({player_id}));
}
