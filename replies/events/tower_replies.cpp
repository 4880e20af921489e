#include "replies/events/tower_replies.h"

void DispatchTowerReply(AccountSession& session, std::string_view action, const Json& reply) {}
