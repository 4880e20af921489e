#include "replies/events/send_flower_replies.h"

void DispatchSendFlowerReply(AccountSession& session, std::string_view action, const Json& reply) {}
