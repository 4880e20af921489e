#pragma once
// Replies of Mod_Qzone_Base: the QQ space login gift.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchQzoneReply(AccountSession& session, std::string_view action, const Json& reply);

void OnQzone_get_can_get_login_gift(AccountSession& session, const Json& reply);
void OnQzone_get_login_gift(AccountSession& session, const Json& reply);
