#include "replies/events/assistant_replies.h"

#include <memory>
#include <optional>

#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "platform/fiber.h"
#include "replies/reply_reader.h"
#include "requests/assistant_requests.h"

namespace {

// The activity points at which boxes 1 to 9 open.
constexpr int32_t kBoxThresholds[] = {5, 10, 15, 30, 50, 100, 150, 200, 250};
constexpr size_t kBoxes = sizeof(kBoxThresholds) / sizeof(kBoxThresholds[0]);

// The pass that asks for the boxes, and the claims of one box reply.
constexpr char kDailyBoxFeature[] = "daily_boxes";
constexpr char kDailyBoxClaimFeature[] = "daily_box_claims";

void RunDailyBoxPass(AccountSession& session) {
  FeatureGuard guard(session, kDailyBoxFeature);
  if (!guard) return;
  SessionRef ref(session);
  do {
    session.activity.daily_box_pass_wanted = false;
    Assistant_info(session);
    if (ref.Gone()) return;
  } while (session.activity.daily_box_pass_wanted);
}

// In a fiber of its own, so that the push never waits; a push that arrives while a pass still
// waits only asks that pass for one more round.
void StartDailyBoxPass(AccountSession& session) {
  if (session.removed) return;
  if (FeatureRunning(session, kDailyBoxFeature)) {
    session.activity.daily_box_pass_wanted = true;
    return;
  }
  if (IndexOfSession(session) == 0) return;
  std::shared_ptr<AccountSession> shared = session.weak_from_this().lock();
  if (!shared) return;
  StartFiber([shared] {
    if (!shared->removed) RunDailyBoxPass(*shared);
  });
}

}  // namespace

void DispatchAssistantReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "complete_number") return OnAssistant_complete_number(session, reply);
  if (action == "get_award") return OnAssistant_get_award(session, reply);
  if (action == "info") return OnAssistant_info(session, reply);
}

void OnAssistant_complete_number(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<int32_t> points = r.Int(0);
  if (!points) return;
  for (int32_t threshold : kBoxThresholds) {
    if (*points == threshold) return StartDailyBoxPass(session);
  }
}

void OnAssistant_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 10) return;
  std::optional<int32_t> points = r.Int(0);
  if (!points) return;
  session.counters.activity_points = *points;
  // A box reply that arrives while another one's claims wait would claim the same boxes again;
  // the running pass asks once more after them instead.
  FeatureGuard guard(session, kDailyBoxClaimFeature);
  if (!guard) {
    session.activity.daily_box_pass_wanted = true;
    return;
  }
  SessionRef ref(session);
  for (size_t box = 1; box <= kBoxes; ++box) {
    if (*points < kBoxThresholds[box - 1]) return;
    std::optional<int32_t> state = r.Int(box);
    if (!state) return;
    if (*state != 0) continue;
    Assistant_get_award(session, static_cast<int32_t>(box));
    if (ref.Gone()) return;
  }
}

void OnAssistant_get_award(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  LogAccountLine(session, 1,
                 ResultCodeEquals(code, "Assistant.SUCCESS") ? "日常宝箱领取成功" : "日常宝箱领取失败");
}
