#include "replies/events/world_war_replies.h"

void DispatchWorldWarReply(AccountSession& session, std::string_view action, const Json& reply) {}
