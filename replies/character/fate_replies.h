#pragma once
// Replies of Mod_Fate_Base: the fate NPC to hunt with and the temporary fates a hunt produced.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchFateReply(AccountSession& session, std::string_view action, const Json& reply);

void OnFate_get_fate_npc(AccountSession& session, const Json& reply);
void OnFate_get_temp_fate(AccountSession& session, const Json& reply);
