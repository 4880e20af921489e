/*
 * Handles the lucky-star dice replies. A roll and a change-luck throw share one handler with their
 * own log texts: it stores the face and logs its fortune from a table. get_count stores the rolls
 * and change-luck throws left, and get_award logs whether the award was taken. get_state and
 * is_auto read nothing.
 */
#include "replies/events/roll_cake_replies.h"

#include <optional>
#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

namespace {

// The fortune of each face 1 to 17; faces 7 and 12 share one.
constexpr const char* kFortuneOfFace[] = {
    "平安",   "一吉",   "二吉",     "大吉",     "三吉",     "福禄寿",   "大吉大利", "五子登科", "吉祥如意",
    "洪福齐天", "吉星高照", "大吉大利", "寿比南山", "财源滚滚", "平步青云", "万事如意", "招财进宝",
};

// A face the table does not hold is named "0".
std::string FortuneName(int32_t face) {
  // kFaces is the table's length, 17. Face 1 maps to entry 0, and faces 0 or 18 give "0".
  constexpr int32_t kFaces = sizeof(kFortuneOfFace) / sizeof(kFortuneOfFace[0]);
  if (face < 1 || face > kFaces) return "0";
  return kFortuneOfFace[face - 1];
}

// min_size is the reply length a throw needs: 9 for a roll and 10 for a change-luck throw.
struct ThrowTexts {
  size_t min_size;
  const char* success;
  const char* failure;
  const char* not_enough_ingot;
  const char* no_change_luck_times;
  const char* no_record;
};

constexpr ThrowTexts kRoll = {9, "投掷骰子成功,获得:", "投掷骰子失败", "投掷骰子失败，元宝不足",
                              "投掷骰子失败，改运次数不足", "投掷骰子失败，没有记录"};
constexpr ThrowTexts kReroll = {10, "改运成功,获得:", "改运失败", "改运失败，元宝不足",
                                "改运失败，改运次数不足", "改运失败，没有记录"};

// A roll and a change-luck throw answer alike; only the change-luck reply carries the count of
// change-luck throws left.
void OnThrow(AccountSession& session, const Json& reply, const ThrowTexts& texts, bool reroll) {
  ReplyReader r(reply);
  if (r.Size() < texts.min_size) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "RollCake.SUCCESS")) {
    // For a change-luck throw the count left is read first. If that read fails, neither the face
    // nor a log line is stored.
    if (reroll && !r.Read(2, session.counters.roll_cake_rerolls_left)) return;
    std::optional<int32_t> face = r.Int(1);
    if (!face) return;
    session.activity.roll_cake_result = *face;
    LogAccountLine(session, 1, texts.success + FortuneName(*face));
  } else if (ResultCodeEquals(code, "RollCake.FAILURE")) {
    LogAccountLine(session, 1, texts.failure);
  } else if (ResultCodeEquals(code, "RollCake.NOT_ENOUGH_INGOT")) {
    LogAccountLine(session, 1, texts.not_enough_ingot);
  } else if (ResultCodeEquals(code, "RollCake.NO_CHANG_LUCK_TIMES")) {
    LogAccountLine(session, 1, texts.no_change_luck_times);
    // The server reports no change-luck throws left, so the stored count is zeroed to match.
    session.counters.roll_cake_rerolls_left = 0;
  } else if (ResultCodeEquals(code, "RollCake.NO_RECORD")) {
    LogAccountLine(session, 1, texts.no_record);
  } else if (ResultCodeEquals(code, "RollCake.HAVE_RECORD")) {
    // HAVE_RECORD is deliberately silent, unlike an unknown code, which logs the failure text.
    return;
  } else {
    LogAccountLine(session, 1, texts.failure);
  }
}

}  // namespace

void DispatchRollCakeReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_award") return OnRollCake_get_award(session, reply);
  if (action == "get_count") return OnRollCake_get_count(session, reply);
  if (action == "get_state") return OnRollCake_get_state(session, reply);
  if (action == "is_auto") return OnRollCake_is_auto(session, reply);
  if (action == "reroll") return OnRollCake_reroll(session, reply);
  if (action == "roll") return OnRollCake_roll(session, reply);
}

void OnRollCake_get_award(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  LogAccountLine(session, 1,
                 ResultCodeEquals(code, "RollCake.SUCCESS") ? "领取吉星高照奖励成功"
                                                            : "吉星高照奖励领取失败");
}

void OnRollCake_get_count(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  DailyCounters& d = session.counters;
  // The && stops at the first failed read, so the rerolls left keep their old value when the rolls
  // left can't be read.
  r.Read(0, d.roll_cake_rolls_left) && r.Read(1, d.roll_cake_rerolls_left);
}

void OnRollCake_get_state(AccountSession&, const Json&) {}

void OnRollCake_is_auto(AccountSession&, const Json&) {}

void OnRollCake_reroll(AccountSession& session, const Json& reply) {
  OnThrow(session, reply, kReroll, true);
}

void OnRollCake_roll(AccountSession& session, const Json& reply) {
  OnThrow(session, reply, kRoll, false);
}
