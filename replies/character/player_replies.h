#pragma once
// Replies of Mod_Player_Base: the login answer, the server clock (which keeps the keep-alive
// watchdog quiet), the player's attributes and their updates, the assistant information with
// most of the daily counters, practice, war cool-downs and the camp salary.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchPlayerReply(AccountSession& session, std::string_view action, const Json& reply);

void OnPlayer_login(AccountSession& session, const Json& reply);
void OnPlayer_server_time(AccountSession& session, const Json& reply);
void OnPlayer_get_player_info(AccountSession& session, const Json& reply);
void OnPlayer_get_game_assistant_info(AccountSession& session, const Json& reply);
void OnPlayer_get_practice_data(AccountSession& session, const Json& reply);
// May ask for the practice data and wait for it.
void OnPlayer_practice_notify(AccountSession& session, const Json& reply);
void OnPlayer_update_player_data(AccountSession& session, const Json& reply);
void OnPlayer_get_player_war_cd_time(AccountSession& session, const Json& reply);
void OnPlayer_get_player_camp_salary(AccountSession& session, const Json& reply);
