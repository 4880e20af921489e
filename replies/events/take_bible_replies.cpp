#include "replies/events/take_bible_replies.h"

#include <memory>
#include <optional>
#include <string>

#include "automation/rob_take_bible.h"
#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/game_clock.h"
#include "core/feature_guard.h"
#include "core/protocol.h"
#include "platform/fiber.h"
#include "platform/gbk_text.h"
#include "replies/reply_reader.h"

namespace {

// Fields 0 to 5 of an escort entry; nullopt when one is missing or not a number, so that a
// group of another shape sharing the collecting array is never taken for an escort.
std::optional<EscortEntry> ReadEscort(const ReplyReader& entry) {
  if (entry.Size() < 6) return std::nullopt;
  EscortEntry escort;
  std::optional<int32_t> fields[6];
  for (size_t i = 0; i < 6; ++i) {
    fields[i] = entry.Int(i);
    if (!fields[i]) return std::nullopt;
  }
  escort.player_id = *fields[0];
  escort.envoy = *fields[1];
  for (size_t i = 0; i < 4; ++i) escort.values[i] = *fields[i + 2];
  return escort;
}

EscortEntry* FirstEscortOf(AccountSession& session, int32_t player_id) {
  for (EscortEntry& escort : session.activity.escorts)
    if (escort.player_id == player_id) return &escort;
  return nullptr;
}

// Each entry's field `field` names an escort; the first escort of that id is changed.
template <typename Change>
void ForEachNamedEscort(AccountSession& session, const ReplyReader& r, size_t element, size_t field,
                        Change change) {
  std::optional<ReplyReader> entries = r.Group(element);
  if (!entries) return;
  for (size_t k = 0; k < entries->Size(); ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry) return;
    std::optional<int32_t> player_id = entry->Int(field);
    if (!player_id) return;
    if (EscortEntry* escort = FirstEscortOf(session, *player_id)) change(*escort);
  }
}

// The pass runs in a fiber of its own, so that this push never waits; only for an account the
// automation works, and never beside a pass of the same account, whose next open finds the
// escorts this push added.
void StartRobPass(AccountSession& session) {
  if (session.removed || FeatureRunning(session, kRobTakeBibleFeature)) return;
  if (!IsAccountRunning(IndexOfSession(session))) return;
  std::shared_ptr<AccountSession> shared = session.weak_from_this().lock();
  if (!shared) return;
  StartFiber([shared] {
    if (!shared->removed) RunRobTakeBible(*shared);
  });
}

}  // namespace

void DispatchTakeBibleReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "close_take_bible") return;
  if (action == "get_player_take_bible") return OnTakeBible_get_player_take_bible(session, reply);
  if (action == "get_rob_take_bible_cd_time")
    return OnTakeBible_get_rob_take_bible_cd_time(session, reply);
  if (action == "get_take_bible_info") return OnTakeBible_get_take_bible_info(session, reply);
  if (action == "get_take_bible_updata_data")
    return OnTakeBible_get_take_bible_updata_data(session, reply);
  if (action == "notify") return OnTakeBible_notify(session, reply);
  if (action == "open_take_bible") return OnTakeBible_open_take_bible(session, reply);
  if (action == "refresh") return OnTakeBible_refresh(session, reply);
  if (action == "rob") return OnTakeBible_rob(session, reply);
  if (action == "start_take_bible") return OnTakeBible_start_take_bible(session, reply);
}

void OnTakeBible_open_take_bible(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 9) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  std::vector<EscortEntry>& escorts = session.activity.escorts;
  escorts.clear();
  // The game clock, so that an escort on the road never reads as arrived while the server has
  // not told its time.
  const int64_t now = SessionNowSeconds(session);
  for (size_t k = 0; k < entries->Size(); ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry) return;
    std::optional<int32_t> player_id = entry->Int(0);
    if (!player_id) return;
    if (IsOwnPlayerId(session, *player_id)) {
      std::optional<int64_t> arrival = entry->Int64(3);
      if (!arrival) return;
      const int64_t left = *arrival - now;
      session.countdowns[CountdownSlot::escort_arrival] =
          left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
      continue;
    }
    std::optional<EscortEntry> escort = ReadEscort(*entry);
    if (!escort) return;
    escorts.push_back(*escort);
  }
  DailyCounters& counters = session.counters;
  if (!r.Read(2, counters.intercepts_left) || !r.Read(3, counters.escort_panel_count)) return;
  r.Read(4, counters.escorts_left);
}

void OnTakeBible_get_player_take_bible(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 12) return;
  std::optional<int32_t> player_id = r.Int(0);
  if (!player_id) return;
  EscortEntry* escort = FirstEscortOf(session, *player_id);
  if (!escort) return;
  if (!r.Read(1, escort->player_name) || !r.Read(2, escort->level) ||
      !r.Read(3, escort->times_robbed) || !r.Read(4, escort->rob_limit) ||
      !r.Read(5, escort->text_1) || !r.Read(10, escort->value_2))
    return;
  r.Read(11, escort->text_2);
}

void OnTakeBible_get_rob_take_bible_cd_time(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  r.Read(0, session.countdowns[CountdownSlot::rob_cooldown]);
}

void OnTakeBible_get_take_bible_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 8) return;
  std::optional<int32_t> done = r.Int(2);
  std::optional<int32_t> most = r.Int(3);
  if (!done || !most) return;
  session.counters.escorts_left = *most - *done;
  r.Read(4, session.activity.envoy_refresh_cost);
}

void OnTakeBible_get_take_bible_updata_data(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  if (!r.Read(0, session.counters.intercepts_left)) return;
  r.Read(1, session.counters.escorts_left);
}

void OnTakeBible_refresh(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "TakeBible.SUCCESS")) {
    if (!r.Read(1, session.activity.envoy_level)) return;
    LogAccountLine(session, 1, "刷新使者成功！");
  } else if (ResultCodeEquals(code, "TakeBible.NOT_ENOUGH_INGOT")) {
    LogAccountLine(session, 1, "刷新使者失败！元宝不足！");
  } else {
    LogAccountLine(session, 1, "刷新使者失败！");
  }
}

void OnTakeBible_start_take_bible(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  LogAccountLine(session, 1,
                 ResultCodeEquals(code, "TakeBible.SUCCESS") ? "开始护送使者" : "护送使者失败");
}

void OnTakeBible_rob(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 8) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "TakeBible.SUCCESS")) {
    std::optional<int32_t> coins = r.Int(3);
    if (!coins) return;
    if (*coins > 0) {
      std::optional<int32_t> fame = r.Int(4);
      if (!fame) return;
      LogAccountLine(session, 1,
                     "拦截取经成功,获得铜币+" + std::to_string(*coins) + ";声望+" +
                         std::to_string(*fame) + ";");
      --session.counters.intercepts_left;
    } else {
      LogAccountLine(session, 1, "拦截取经战败");
    }
  } else if (ResultCodeEquals(code, "TakeBible.TAKE_BIBLE_STATUS")) {
    LogAccountLine(session, 1, "取经途中无法拦截");
  } else {
    LogAccountLine(session, 1, "拦截取经失败" + std::to_string(JsonToInt32(code)));
  }
}

void OnTakeBible_notify(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* kind = r.Number(0);
  if (!kind) return;
  if (ResultCodeEquals(kind, "TakeBible.NEW_TAKE_BIBLE")) {
    // The second group's array also carries the entries of the groups around it: only the
    // entries of the escort shape are escorts.
    if (std::optional<ReplyReader> entries = r.Group(2)) {
      for (size_t k = 0; k < entries->Size(); ++k) {
        std::optional<ReplyReader> entry = entries->Group(k);
        if (!entry) continue;
        if (std::optional<EscortEntry> escort = ReadEscort(*entry))
          session.activity.escorts.push_back(*escort);
      }
    }
    StartRobPass(session);
  } else if (ResultCodeEquals(kind, "TakeBible.ARRIVAL")) {
    ForEachNamedEscort(session, r, 4, 0, [](EscortEntry& escort) { escort.level = -1; });
  } else if (ResultCodeEquals(kind, "TakeBible.ROB")) {
    ForEachNamedEscort(session, r, 1, 2, [](EscortEntry& escort) { ++escort.times_robbed; });
  }
}
