#include "replies/character/friend_replies.h"

void DispatchFriendReply(AccountSession& session, std::string_view action, const Json& reply) {}
