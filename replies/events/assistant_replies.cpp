#include "replies/events/assistant_replies.h"

void DispatchAssistantReply(AccountSession& session, std::string_view action, const Json& reply) {}
