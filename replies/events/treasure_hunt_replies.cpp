#include "replies/events/treasure_hunt_replies.h"

void DispatchTreasureHuntReply(AccountSession& session, std::string_view action,
                               const Json& reply) {}
