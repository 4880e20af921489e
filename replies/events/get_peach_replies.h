#pragma once
// Replies of Mod_GetPeach_Base: picking peaches (摘仙桃), each pick a fight.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchGetPeachReply(AccountSession& session, std::string_view action, const Json& reply);

void OnGetPeach_get_peach(AccountSession& session, const Json& reply);
void OnGetPeach_peach_info(AccountSession& session, const Json& reply);
void OnGetPeach_player_info(AccountSession& session, const Json& reply);
