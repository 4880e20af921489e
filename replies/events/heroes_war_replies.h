#pragma once
// Replies of Mod_HeroesWar_Base: the battlefield, morale, the war windows, joining, and the
// server's notices, round reports and war results. The handlers that answer a notice with
// requests (a war's start, an invitation to join, a round report's next pass) run them in a
// fiber of their own, so the account's later replies go on being handled meanwhile.
#include <string>
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchHeroesWarReply(AccountSession& session, std::string_view action, const Json& reply);

void OnHeroesWar_buy_buff(AccountSession& session, const Json& reply);
void OnHeroesWar_exit_heroes_war(AccountSession& session, const Json& reply);
void OnHeroesWar_finish_war(AccountSession& session, const Json& reply);
void OnHeroesWar_get_buff(AccountSession& session, const Json& reply);
void OnHeroesWar_get_heroes_open_time(AccountSession& session, const Json& reply);
void OnHeroesWar_get_robot_status(AccountSession& session, const Json& reply);
// Finishes the war and asks the war cool-down.
void OnHeroesWar_get_war_result(AccountSession& session, const Json& reply);
void OnHeroesWar_join_heroes_war(AccountSession& session, const Json& reply);
void OnHeroesWar_notify(AccountSession& session, const Json& reply);
void OnHeroesWar_notify_report(AccountSession& session, const Json& reply);
void OnHeroesWar_open_heroes_war(AccountSession& session, const Json& reply);

// The heroes-war time label's text: the countdown as "HH:MM:SS".
std::string HeroesWarTimeText(const AccountSession& session);
