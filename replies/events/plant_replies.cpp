/*
 * Routes apply to a handler that reads and keeps nothing; other actions are ignored.
 */
#include "replies/events/plant_replies.h"

void DispatchPlantReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "apply") return OnPlant_apply(session, reply);
}

void OnPlant_apply(AccountSession&, const Json&) {}
