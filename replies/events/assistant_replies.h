#pragma once
// Replies of Mod_Assistant_Base: the daily activity points and the nine daily boxes (日常宝箱).
// A pushed total that reaches a box's threshold starts a pass that asks for the boxes and
// claims every box reached and not yet taken; one such pass runs per account at a time.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchAssistantReply(AccountSession& session, std::string_view action, const Json& reply);

void OnAssistant_complete_number(AccountSession& session, const Json& reply);
void OnAssistant_get_award(AccountSession& session, const Json& reply);
void OnAssistant_info(AccountSession& session, const Json& reply);
