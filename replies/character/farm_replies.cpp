#include "replies/character/farm_replies.h"

void DispatchFarmReply(AccountSession& session, std::string_view action, const Json& reply) {}
