#include "replies/events/zodiac_replies.h"

void DispatchZodiacReply(AccountSession& session, std::string_view action, const Json& reply) {}
