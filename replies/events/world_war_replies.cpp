#include "replies/events/world_war_replies.h"

void DispatchWorldWarReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "apply") return OnWorldWar_apply(session, reply);
}

void OnWorldWar_apply(AccountSession&, const Json&) {}
