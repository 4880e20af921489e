#include "replies/character/travel_event_replies.h"

#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "replies/reply_reader.h"
#include "requests/travel_event_requests.h"

namespace {

// One answer per account at a time: an event offered while an answer still waits for its reply
// is left alone, so a server that offers a new event with every answer cannot nest answers
// without end. The next pass asks again.
constexpr char kAnswerFeature[] = "travel_event_answer";

// Events left = later - earlier, taken in 64 bits and kept as the low 32 bits like every other
// reply number.
bool StoreDifference(const ReplyReader& r, size_t earlier, size_t later, int32_t& out) {
  std::optional<int64_t> a = r.Int64(earlier);
  std::optional<int64_t> b = r.Int64(later);
  if (!a || !b) return false;
  const uint64_t difference = static_cast<uint64_t>(*b) - static_cast<uint64_t>(*a);
  out = static_cast<int32_t>(static_cast<uint32_t>(difference));
  return true;
}

}  // namespace

void DispatchTravelEventReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_activity_info") return OnTravelEvent_get_activity_info(session, reply);
  if (action == "get_event_and_answer") return OnTravelEvent_get_event_and_answer(session, reply);
  if (action == "answer_travel_event") return OnTravelEvent_answer_travel_event(session, reply);
}

void OnTravelEvent_get_activity_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  if (!r.Read(2, session.countdowns[CountdownSlot::travel_event])) return;
  StoreDifference(r, 0, 1, session.counters.travel_events_left);
}

void OnTravelEvent_get_event_and_answer(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  std::optional<int32_t> event_id = r.Int(0);
  std::optional<ReplyReader> answers = r.Group(2);
  if (!event_id || !answers) return;
  int32_t answer_id = 0;
  if (answers->Size() > 0) {
    std::optional<ReplyReader> first = answers->Group(0);
    if (!first) return;
    std::optional<int32_t> id = first->Int(0);
    if (!id) return;
    answer_id = *id;
  }
  FeatureGuard guard(session, kAnswerFeature);
  if (!guard) return;
  TravelEvent_answer_travel_event(session, *event_id, answer_id);
}

void OnTravelEvent_answer_travel_event(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 6) return;
  std::optional<std::string> outcome = r.Text(0);
  if (!outcome) return;
  LogAccountLine(session, 1, "仙旅奇缘," + *outcome);
  if (!r.Read(4, session.countdowns[CountdownSlot::travel_event])) return;
  StoreDifference(r, 2, 3, session.counters.travel_events_left);
}
