/*
 * Both login-gift replies pass through one reader that stores whether a gift can be taken and the
 * gift level.
 */
#include "replies/events/qzone_replies.h"

#include <optional>

#include "core/account_session.h"
#include "replies/reply_reader.h"

namespace {

// Both replies say the same: the gift level and whether a gift can be taken.
void TakeLoginGiftState(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  std::optional<int32_t> available = r.Int(1);
  if (!available) return;
  // Any value but 1 counts as unavailable. An unreadable index 1 returns before either field
  // changes.
  session.flags.zone_gift_available = *available == 1 ? 1 : 0;
  r.Read(0, session.flags.zone_gift_level);
}

}  // namespace

void DispatchQzoneReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_can_get_login_gift") return OnQzone_get_can_get_login_gift(session, reply);
  if (action == "get_login_gift") return OnQzone_get_login_gift(session, reply);
}

void OnQzone_get_can_get_login_gift(AccountSession& session, const Json& reply) {
  TakeLoginGiftState(session, reply);
}

void OnQzone_get_login_gift(AccountSession& session, const Json& reply) {
  TakeLoginGiftState(session, reply);
}
