#pragma once
// Replies of Mod_Notify_Base: the super-gift notice tells when an arena rank reward can be
// claimed; the module's other notices are recognised and ignored.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchNotifyReply(AccountSession& session, std::string_view action, const Json& reply);

void OnNotify_update_player_super_gift(AccountSession& session, const Json& reply);
