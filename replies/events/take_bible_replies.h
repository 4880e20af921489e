#pragma once
// Replies of Mod_TakeBible_Base: the escort (取经) and the interception of other players'
// escorts (拦经). The new-escort push runs an interception pass of its own.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchTakeBibleReply(AccountSession& session, std::string_view action, const Json& reply);

void OnTakeBible_get_player_take_bible(AccountSession& session, const Json& reply);
void OnTakeBible_get_rob_take_bible_cd_time(AccountSession& session, const Json& reply);
void OnTakeBible_get_take_bible_info(AccountSession& session, const Json& reply);
void OnTakeBible_get_take_bible_updata_data(AccountSession& session, const Json& reply);
void OnTakeBible_notify(AccountSession& session, const Json& reply);
void OnTakeBible_open_take_bible(AccountSession& session, const Json& reply);
void OnTakeBible_refresh(AccountSession& session, const Json& reply);
void OnTakeBible_rob(AccountSession& session, const Json& reply);
void OnTakeBible_start_take_bible(AccountSession& session, const Json& reply);
