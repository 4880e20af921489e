#include "replies/character/notify_replies.h"

void DispatchNotifyReply(AccountSession& session, std::string_view action, const Json& reply) {}
