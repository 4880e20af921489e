#pragma once
// Replies of Mod_WorldWar_Base: recognised, nothing is kept.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchWorldWarReply(AccountSession& session, std::string_view action, const Json& reply);

void OnWorldWar_apply(AccountSession& session, const Json& reply);
