#include "replies/character/fate_replies.h"

void DispatchFateReply(AccountSession& session, std::string_view action, const Json& reply) {}
