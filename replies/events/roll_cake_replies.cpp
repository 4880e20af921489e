#include "replies/events/roll_cake_replies.h"

void DispatchRollCakeReply(AccountSession& session, std::string_view action, const Json& reply) {}
