#include "replies/character/item_replies.h"

void DispatchItemReply(AccountSession& session, std::string_view action, const Json& reply) {}
