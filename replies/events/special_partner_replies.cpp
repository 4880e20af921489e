/*
 * Routes get_partner_info to a handler that reads and keeps nothing; other actions are ignored.
 */
#include "replies/events/special_partner_replies.h"

void DispatchSpecialPartnerReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_partner_info") return OnSpecialPartner_get_partner_info(session, reply);
}

void OnSpecialPartner_get_partner_info(AccountSession&, const Json&) {}
