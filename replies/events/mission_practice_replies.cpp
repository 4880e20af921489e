/*
 * Handles the mission-sweep replies. start_practice stores the battle countdown on success and
 * logs the server's refusals. notify, by its kind, zeroes the countdown on a full bag, logs round
 * reports or final reports, or refreshes the countdown. Report entries are picked from their group
 * by length. A member's name comes from the player's nickname or the roles table, and a drop's
 * name from the items table. A malformed entry stops the walk, and lines already logged stay
 * logged.
 */
#include "replies/events/mission_practice_replies.h"

#include <optional>
#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

namespace {

// The entry sizes of the push's two groups. Both groups share one collecting array when both
// have entries, so each walk keeps only the entries of its own size.
constexpr size_t kRoundEntrySize = 6;
constexpr size_t kFinalEntrySize = 9;

// Returns a reference, so a Read into it writes the stored battle countdown in place.
int32_t& Battle(AccountSession& session) { return session.countdowns[CountdownSlot::battle]; }

// The text at `column` of a table row, empty when the row or the column is missing or no text.
std::string NameColumn(const Json& table, int64_t id, size_t column) {
  // The row is looked up by the id as text and then by column. A missing row or column gives a
  // non-string value, which yields an empty name, as in "[]经验+10;".
  const Json value = table.Member(std::to_string(id)).At(column);
  return json_object_get_type(value.get()) == json_type_string ? JsonToText(value.get())
                                                                : std::string();
}

// "[name]经验+n;" for each member entry; the player's own id is matched as text.
std::optional<std::string> MemberPieces(const AccountSession& session, const ReplyReader& members) {
  std::string text;
  for (size_t k = 0; k < members.Size(); ++k) {
    std::optional<ReplyReader> member = members.Group(k);
    if (!member) return std::nullopt;
    std::optional<int64_t> id = member->Int64(0);
    std::optional<int64_t> experience = member->Int64(1);
    if (!id || !experience) return std::nullopt;
    // The own id is compared as text, so for player_id "1234" the id 1234 takes the session's
    // nickname and skips the table lookup.
    const std::string name = std::to_string(*id) == session.connection.player_id
                                 ? session.player.nickname
                                 : NameColumn(g_game_data.roles, *id, 1);
    text += "[" + name + "]经验+" + std::to_string(*experience) + ";";
  }
  return text;
}

// "掉落物品：[name];..." for a drop group with entries; "" for an empty one.
std::optional<std::string> DropLine(const ReplyReader& drops) {
  // An empty group gives an empty line, which the callers skip instead of logging a bare "掉落物品：".
  if (drops.Size() == 0) return std::string();
  std::string text = "掉落物品：";
  for (size_t k = 0; k < drops.Size(); ++k) {
    std::optional<ReplyReader> drop = drops.Group(k);
    if (!drop) return std::nullopt;
    std::optional<int64_t> item_id = drop->Int64(0);
    if (!item_id) return std::nullopt;
    text += "[" + NameColumn(g_game_data.items, *item_id, 0) + "];";
  }
  return text;
}

void LogRounds(AccountSession& session, const ReplyReader& entries) {
  for (size_t k = 0; k < entries.Size(); ++k) {
    std::optional<ReplyReader> entry = entries.Group(k);
    if (!entry) return;
    // Entries of another length belong to the other group and are skipped, not treated as errors.
    if (entry->Size() != kRoundEntrySize) continue;
    std::optional<int64_t> round = entry->Int64(0);
    std::optional<int64_t> left = entry->Int64(2);
    std::optional<ReplyReader> members = entry->Group(3);
    std::optional<ReplyReader> drops = entry->Group(4);
    // Any unreadable field ends the whole walk, not just this entry.
    if (!round || !left || !members || !drops) return;
    LogAccountLine(session, 1,
                   "第" + std::to_string(*round) + "轮扫荡,剩余:" + std::to_string(*left) + "轮");
    std::optional<std::string> pieces = MemberPieces(session, *members);
    if (!pieces) return;
    LogAccountLine(session, 1, *pieces);
    std::optional<std::string> drop_line = DropLine(*drops);
    if (!drop_line) return;
    if (!drop_line->empty()) LogAccountLine(session, 1, *drop_line);
  }
}

void LogFinalReports(AccountSession& session, const ReplyReader& entries) {
  for (size_t k = 0; k < entries.Size(); ++k) {
    std::optional<ReplyReader> entry = entries.Group(k);
    if (!entry) return;
    // Only entries of the final-report length are read here; round entries in the same array are
    // skipped.
    if (entry->Size() != kFinalEntrySize) continue;
    std::optional<int64_t> coins = entry->Int64(0);
    std::optional<int64_t> ingots = entry->Int64(1);
    std::optional<int64_t> skill = entry->Int64(2);
    std::optional<ReplyReader> members = entry->Group(3);
    std::optional<ReplyReader> drops = entry->Group(4);
    std::optional<int64_t> blessing = entry->Int64(5);
    if (!coins || !ingots || !skill || !members || !drops || !blessing) return;
    std::optional<std::string> pieces = MemberPieces(session, *members);
    if (!pieces) return;
    LogAccountLine(session, 1, "副本结束," + *pieces);
    std::optional<std::string> drop_line = DropLine(*drops);
    if (!drop_line) return;
    if (!drop_line->empty()) LogAccountLine(session, 1, *drop_line);
    std::string reward =
        "副本奖励:铜钱+" + std::to_string(*coins) + ";阅历+" + std::to_string(*skill) + ";";
    // Ingots and blessing appear only when positive. For example, coins 100, skill 50, ingots 0
    // and blessing 10 log "副本奖励:铜钱+100;阅历+50;祝福:铜钱+10%;".
    if (*ingots > 0) reward += "元宝+" + std::to_string(*ingots) + ";";
    if (*blessing > 0) reward += "祝福:铜钱+" + std::to_string(*blessing) + "%;";
    LogAccountLine(session, 1, reward);
  }
}

}  // namespace

void DispatchMissionPracticeReply(AccountSession& session, std::string_view action,
                                  const Json& reply) {
  if (action == "notify") return OnMissionPractice_notify(session, reply);
  if (action == "start_practice") return OnMissionPractice_start_practice(session, reply);
  // get_practice_info and get_state carry nothing the program keeps.
}

void OnMissionPractice_start_practice(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "MissionPractice.SUCCESS")) {
    // The countdown is taken from index 1 only on success. If that read fails, "开始扫荡" is not
    // logged.
    if (!r.Read(1, Battle(session))) return;
    LogAccountLine(session, 1, "开始扫荡");
  } else if (ResultCodeEquals(code, "MissionPractice.NOT_ENOUGH_POWER")) {
    LogAccountLine(session, 1, "体力不足，无法扫荡");
  } else if (ResultCodeEquals(code, "MissionPractice.BAG_FULL")) {
    LogAccountLine(session, 1, "背包满了，无法扫荡");
  } else if (ResultCodeEquals(code, "MissionPractice.IN_PRACTICE")) {
    LogAccountLine(session, 1, "扫荡中");
  } else if (ResultCodeEquals(code, "MissionPractice.NOT_ENOUGH_INGOT")) {
    // Any other code logs nothing.
    LogAccountLine(session, 1, "元宝不足");
  }
}

void OnMissionPractice_notify(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 5) return;
  const json_object* kind = r.Number(0);
  if (!kind) return;
  if (ResultCodeEquals(kind, "MissionPractice.BAG_FULL")) {
    LogAccountLine(session, 1, "背包已满！");
    // A full bag zeroes the battle countdown.
    Battle(session) = 0;
  } else if (ResultCodeEquals(kind, "MissionPractice.NEW_WAR_REPORT")) {
    // Round reports come from index 1 and final reports from index 2. A missing group logs
    // nothing.
    if (std::optional<ReplyReader> rounds = r.Group(1)) LogRounds(session, *rounds);
  } else if (ResultCodeEquals(kind, "MissionPractice.RANK_REPORT")) {
    if (std::optional<ReplyReader> finals = r.Group(2)) LogFinalReports(session, *finals);
  } else if (ResultCodeEquals(kind, "MissionPractice.UPDATE_TIME")) {
    // The 5-entry minimum checked above ensures index 3 exists before it is read.
    r.Read(3, Battle(session));
  }
}
