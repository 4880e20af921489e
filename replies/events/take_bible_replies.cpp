#include "replies/events/take_bible_replies.h"

void DispatchTakeBibleReply(AccountSession& session, std::string_view action, const Json& reply) {}
