/*
 * Handles the sweep-box replies. get_state stores the waiting box count from index 1. get_award
 * logs an opened box's reward by matching its result code against a table, and logs a failure line
 * for a code the table lacks. When the reward kind's value lies from 1 to 5, it then asks the
 * count again in a new fiber.
 */
#include "replies/events/mission_box_replies.h"

#include <optional>
#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "platform/fiber.h"
#include "replies/reply_reader.h"
#include "requests/mission_box_requests.h"

namespace {

constexpr char kFailed[] = "领取扫荡宝箱失败！";

struct RewardKind {
  const char* code;
  const char* text;
};

constexpr RewardKind kRewards[] = {
    {"MissionBox.COIN", "开启扫荡宝箱,铜钱+"},    {"MissionBox.SKILL", "开启扫荡宝箱,阅历+"},
    {"MissionBox.FAME", "开启扫荡宝箱,声望+"},    {"MissionBox.POWER", "开启扫荡宝箱,体力+"},
    {"MissionBox.DIAMOND", "开启扫荡宝箱,金刚石+"},
};

// The kinds after which the server has a new box count to tell.
constexpr double kFirstRewardKind = 1;
constexpr double kLastRewardKind = 5;

}  // namespace

void DispatchMissionBoxReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_state") return OnMissionBox_get_state(session, reply);
  if (action == "get_award") return OnMissionBox_get_award(session, reply);
}

void OnMissionBox_get_state(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // The count is at index 1, so a reply shorter than 2 entries leaves the stored count unchanged.
  if (r.Size() < 2) return;
  r.Read(1, session.counters.mission_box_awards);
}

void OnMissionBox_get_award(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  const json_object* kind = r.Number(0);
  if (!kind) return;
  const RewardKind* reward = nullptr;
  for (const RewardKind& k : kRewards) {
    if (ResultCodeEquals(kind, k.code)) {
      reward = &k;
      break;
    }
  }
  if (reward) {
    std::optional<int64_t> amount = r.Int64(1);
    if (!amount) return;
    LogAccountLine(session, 1, reward->text + std::to_string(*amount));
  } else {
    LogAccountLine(session, 1, kFailed);
  }
  // The range check runs even after the failure line, so an unmatched code whose value is within 1
  // to 5 still asks the count again.
  const double value = JsonToDouble(kind);
  if (value < kFirstRewardKind || value > kLastRewardKind) return;
  // The fiber holds a SessionRef rather than the session, and checks that the session still exists
  // before sending the request.
  StartFiber([ref = SessionRef(session)] {
    if (!ref.Gone()) MissionBox_get_state(*ref);
  });
}
