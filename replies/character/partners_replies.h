#pragma once
// Replies of Mod_Partners_Base: the partner list and the result of an invitation.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchPartnersReply(AccountSession& session, std::string_view action, const Json& reply);

void OnPartners_partners_invite(AccountSession& session, const Json& reply);
void OnPartners_partners_list(AccountSession& session, const Json& reply);
