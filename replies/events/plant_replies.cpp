#include "replies/events/plant_replies.h"

void DispatchPlantReply(AccountSession& session, std::string_view action, const Json& reply) {}
