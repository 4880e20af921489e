#pragma once
// Replies of Mod_TreasureHunt_Base. Its handlers are not built yet, so every reply of the module is
// dropped.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchTreasureHuntReply(AccountSession& session, std::string_view action, const Json& reply);
