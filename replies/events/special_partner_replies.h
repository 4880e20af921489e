#pragma once
// Replies of Mod_SpecialPartner_Base: recognised, nothing is kept.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchSpecialPartnerReply(AccountSession& session, std::string_view action, const Json& reply);

void OnSpecialPartner_get_partner_info(AccountSession& session, const Json& reply);
