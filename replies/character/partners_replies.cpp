#include "replies/character/partners_replies.h"

void DispatchPartnersReply(AccountSession& session, std::string_view action, const Json& reply) {}
