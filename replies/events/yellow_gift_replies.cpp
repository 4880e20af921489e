/*
 * Tracks in session.flags.yellow_gift_available whether the yellow-diamond day award can be
 * claimed. yellow_gift_info sets the flag to 1 only when the award is not yet taken and the login
 * page marks the player as a yellow or yearly yellow member. get_yellow_day_award logs the outcome
 * and clears the flag.
 */
#include "replies/events/yellow_gift_replies.h"

#include <optional>

#include "core/account_log.h"
#include "core/account_session.h"
#include "replies/reply_reader.h"

namespace {

// The game page's is_yellow_vip and is_yellow_year_vip.
constexpr size_t kYellowVipParam = 7;
constexpr size_t kYellowYearVipParam = 8;

}  // namespace

void DispatchYellowGiftReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "yellow_gift_info") return OnYellowGift_yellow_gift_info(session, reply);
  if (action == "get_yellow_day_award") return OnYellowGift_get_yellow_day_award(session, reply);
}

void OnYellowGift_yellow_gift_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  // Cleared first, so every later return, such as a taken value of 1 or a non-numeric one, leaves
  // the flag at 0.
  session.flags.yellow_gift_available = 0;
  std::optional<int32_t> taken = r.Int(1);
  if (!taken || *taken != 0) return;
  const auto& params = session.connection.login_params;
  // A page without the parameters counts as a member: the server then refuses the award once.
  if (params[kYellowVipParam] != "0" || params[kYellowYearVipParam] != "0")
    session.flags.yellow_gift_available = 1;
}

void OnYellowGift_get_yellow_day_award(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<int32_t> code = r.Int(0);
  if (!code) return;
  LogAccountLine(session, 1, *code == 0 ? "领取黄钻奖励成功" : "领取黄钻奖励失败");
  // The flag drops to 0 whatever the code, and stays there until the next yellow_gift_info sets it
  // again.
  session.flags.yellow_gift_available = 0;
}
