#pragma once
// Replies of Mod_WorshipMars_Base: the incense at the temple of Guan Gong (祭拜关公).
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchWorshipMarsReply(AccountSession& session, std::string_view action, const Json& reply);

void OnWorshipMars_get_blessing_times_and_exp_add(AccountSession& session, const Json& reply);
void OnWorshipMars_get_remain_incense_times(AccountSession& session, const Json& reply);
void OnWorshipMars_incense(AccountSession& session, const Json& reply);
void OnWorshipMars_mars_info(AccountSession& session, const Json& reply);
