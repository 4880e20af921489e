#pragma once
// Replies of Mod_Training_Base: recognised, and nothing in them is kept.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchTrainingReply(AccountSession& session, std::string_view action, const Json& reply);
