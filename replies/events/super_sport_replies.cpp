/*
 * Handles the arena replies. The open reply stores rank, fame, challenges left and the arena
 * countdown, rebuilds the opponent list from index 12, and counts reports from index 13. The
 * challenge reply stores challenges left and the countdown. On success it also adds the fame and
 * coin award to the player's totals, and logs a win or a loss. AddClamped keeps those additions
 * within each total's type.
 */
#include "replies/events/super_sport_replies.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "platform/gbk_text.h"
#include "replies/reply_reader.h"

namespace {

// Entry lengths that tell the shared array's entries apart: 7 fields for an opponent and 11 for a
// report.
constexpr size_t kOpponentFields = 7;
constexpr size_t kReportFields = 11;
// A challenge logs as won only when the fame award exceeds 5, so an award of exactly 5 logs as
// lost.
constexpr int64_t kWinningFame = 5;

// The award comes from the server; a hostile one must not wrap the totals around.
template <typename T>
T AddClamped(T total, int64_t award) {
  // The sum is formed in int64 and clamped to T. With an int32 total of 2147483000 and an award of
  // 1000, the sum 2147484000 clamps to 2147483647. An int64 overflow returns T's limit on the
  // award's side.
  const int64_t low = std::numeric_limits<T>::min();
  const int64_t high = std::numeric_limits<T>::max();
  int64_t sum = 0;
  if (__builtin_add_overflow(static_cast<int64_t>(total), award, &sum))
    return award > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
  return static_cast<T>(std::clamp(sum, low, high));
}

}  // namespace

void DispatchSuperSportReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "open_super_sport") return OnSuperSport_open_super_sport(session, reply);
  if (action == "start_challenge") return OnSuperSport_start_challenge(session, reply);
}

void OnSuperSport_open_super_sport(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 13) return;
  // A failed scalar read returns before the opponent list is cleared, so the previous list stays.
  if (!r.Read(0, session.player.rank) || !r.Read(2, session.player.fame) ||
      !r.Read(4, session.counters.arena_challenges_left) ||
      !r.Read(11, session.countdowns[CountdownSlot::arena]))
    return;
  std::vector<ArenaOpponent>& opponents = session.arena_opponents;
  // The list is rebuilt from scratch. A malformed entry stops the rebuild and leaves the opponents
  // read so far.
  opponents.clear();
  // The two groups share one collecting array: opponents and reports are told apart by length.
  std::optional<ReplyReader> entries = r.Group(12);
  if (!entries) return;
  for (size_t k = 0; k < entries->Size(); ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry) return;
    if (entry->Size() != kOpponentFields) continue;
    ArenaOpponent o;
    if (!entry->Read(0, o.opponent_id) || !entry->Read(1, o.rank) || !entry->Read(3, o.level) ||
        !entry->Read(4, o.name))
      return;
    opponents.push_back(std::move(o));
  }
  std::optional<ReplyReader> reports = r.Group(13);
  if (!reports) return;
  for (size_t k = 0; k < reports->Size(); ++k) {
    std::optional<ReplyReader> entry = reports->Group(k);
    if (!entry) return;
    if (entry->Size() != kReportFields) continue;
    std::optional<int64_t> player = entry->Int64(2);
    std::optional<int64_t> first = entry->Int64(4);
    std::optional<int64_t> second = entry->Int64(6);
    if (!player || !first || !second) return;
    // A report raises an opponent's count only when index 2 is the player's own id and both index
    // 4 and index 6 equal that opponent's rank.
    for (ArenaOpponent& o : opponents)
      if (*first == o.rank && IsOwnPlayerId(session, *player) && *second == o.rank) ++o.reports;
  }
}

void OnSuperSport_start_challenge(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  // Challenges left and the countdown are stored before the result code is checked, so a refused
  // challenge still updates them.
  if (!r.Read(1, session.counters.arena_challenges_left) ||
      !r.Read(2, session.countdowns[CountdownSlot::arena]))
    return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (!ResultCodeEquals(code, "SuperSport.SUCCESS")) {
    LogAccountLine(session, 1, "无法竞技");
    return;
  }
  int64_t fame = 0;
  int64_t coins = 0;
  std::optional<ReplyReader> awards = r.Group(3);
  if (!awards) return;
  // An empty award group leaves fame and coins at 0. These are still added and logged, and log as
  // a loss.
  if (awards->Size() > 0) {
    std::optional<ReplyReader> award = awards->Group(0);
    if (!award || !award->Read(0, fame) || !award->Read(1, coins)) return;
  }
  session.player.fame = AddClamped(session.player.fame, fame);
  session.player.coins = AddClamped(session.player.coins, coins);
  LogAccountLine(session, 1,
                 std::string(fame > kWinningFame ? "竞技胜利" : "竞技失败") + ",声望+" +
                     std::to_string(fame) + ";铜钱+" + std::to_string(coins) + ";");
}
