#include "replies/events/get_peach_replies.h"

void DispatchGetPeachReply(AccountSession& session, std::string_view action, const Json& reply) {}
