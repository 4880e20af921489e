#pragma once
// Replies of Mod_TreasureHunt_Base: the panel, the level, the mode and each round of the
// treasure hunt.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchTreasureHuntReply(AccountSession& session, std::string_view action, const Json& reply);

void OnTreasureHunt_challenge(AccountSession& session, const Json& reply);
void OnTreasureHunt_enter_level(AccountSession& session, const Json& reply);
void OnTreasureHunt_open_panel(AccountSession& session, const Json& reply);
void OnTreasureHunt_set_challenge_mode(AccountSession& session, const Json& reply);
