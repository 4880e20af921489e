#pragma once
// Replies of Mod_Faction_Base: the result of an incense offering.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchFactionReply(AccountSession& session, std::string_view action, const Json& reply);

void OnFaction_incense(AccountSession& session, const Json& reply);
