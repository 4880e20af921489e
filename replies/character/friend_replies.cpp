#include "replies/character/friend_replies.h"

#include <vector>

#include "core/account_log.h"
#include "core/account_session.h"
#include "replies/reply_reader.h"

namespace {

// The friend module's ADD_SUCCESS, compared as a plain number.
constexpr int32_t kAdded = 0;
// A friend entry of fewer fields is no friend of the list; its record stays empty in its place.
constexpr size_t kFriendFields = 17;

}  // namespace

void DispatchFriendReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "add_friend") return OnFriend_add_friend(session, reply);
  if (action == "get_friend_list") return OnFriend_get_friend_list(session, reply);
}

void OnFriend_add_friend(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  const bool added = JsonNumbersEqual(JsonToDouble(code), kAdded);
  LogAccountLine(session, 1, added ? "添加好友成功" : "添加好友失败");
}

void OnFriend_get_friend_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  std::vector<FriendEntry>& friends = session.friends;
  const size_t count = entries->Size();
  friends.assign(count, FriendEntry{});
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry) return;
    if (entry->Size() < kFriendFields) continue;
    if (!entry->Read(0, friends[k].player_id) || !entry->Read(1, friends[k].name)) return;
  }
}
