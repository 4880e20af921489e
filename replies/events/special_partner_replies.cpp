#include "replies/events/special_partner_replies.h"

void DispatchSpecialPartnerReply(AccountSession& session, std::string_view action,
                                 const Json& reply) {}
