/*
 * Sends the heroes war requests. All carry no fields except buy_buff, which passes the currency
 * code straight through unchecked. Each function does one round trip of its own, and any order
 * between them, such as opening before joining, is left to the callers.
 */
#include "requests/heroes_war_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_HeroesWar_Base";

}  // namespace

int32_t HeroesWar_open_heroes_war(AccountSession& session) {
  return RunRequest(session, kModule, "open_heroes_war", RequestArgs({}));
}

int32_t HeroesWar_get_buff(AccountSession& session) {
  return RunRequest(session, kModule, "get_buff", RequestArgs({}));
}

int32_t HeroesWar_buy_buff(AccountSession& session, int32_t currency) {
  return RunRequest(session, kModule, "buy_buff", RequestArgs({currency}));
}

int32_t HeroesWar_join_heroes_war(AccountSession& session) {
  return RunRequest(session, kModule, "join_heroes_war", RequestArgs({}));
}

int32_t HeroesWar_get_heroes_open_time(AccountSession& session) {
  return RunRequest(session, kModule, "get_heroes_open_time", RequestArgs({}));
}

int32_t HeroesWar_get_war_result(AccountSession& session) {
  return RunRequest(session, kModule, "get_war_result", RequestArgs({}));
}

int32_t HeroesWar_finish_war(AccountSession& session) {
  return RunRequest(session, kModule, "finish_war", RequestArgs({}));
}
