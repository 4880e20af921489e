#pragma once
// Replies of Mod_Plant_Base: recognised, nothing is kept.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchPlantReply(AccountSession& session, std::string_view action, const Json& reply);

void OnPlant_apply(AccountSession& session, const Json& reply);
