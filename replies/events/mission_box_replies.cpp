#include "replies/events/mission_box_replies.h"

void DispatchMissionBoxReply(AccountSession& session, std::string_view action, const Json& reply) {}
