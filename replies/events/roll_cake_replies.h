#pragma once
// Replies of Mod_RollCake_Base: the lucky-star dice (吉星高照), their rolls, change-luck
// throws and awards.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchRollCakeReply(AccountSession& session, std::string_view action, const Json& reply);

void OnRollCake_get_award(AccountSession& session, const Json& reply);
void OnRollCake_get_count(AccountSession& session, const Json& reply);
void OnRollCake_get_state(AccountSession& session, const Json& reply);
void OnRollCake_is_auto(AccountSession& session, const Json& reply);
void OnRollCake_reroll(AccountSession& session, const Json& reply);
void OnRollCake_roll(AccountSession& session, const Json& reply);
