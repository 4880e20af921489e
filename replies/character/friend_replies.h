#pragma once
// Replies of Mod_Friend_Base: the friend list and the result of a friend request.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchFriendReply(AccountSession& session, std::string_view action, const Json& reply);

void OnFriend_add_friend(AccountSession& session, const Json& reply);
void OnFriend_get_friend_list(AccountSession& session, const Json& reply);
