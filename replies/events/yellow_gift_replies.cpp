#include "replies/events/yellow_gift_replies.h"

void DispatchYellowGiftReply(AccountSession& session, std::string_view action, const Json& reply) {}
