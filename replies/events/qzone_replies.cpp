#include "replies/events/qzone_replies.h"

void DispatchQzoneReply(AccountSession& session, std::string_view action, const Json& reply) {}
