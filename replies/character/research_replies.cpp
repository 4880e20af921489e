/*
 * Handles the research list and upgrade replies. The list reply refreshes session.research and the
 * player's skill points, naming each entry from ResearchTable. That table is parsed once from
 * embedded UTF-8 text, with its texts converted by Utf8ToText. The upgrade reply finds the
 * research in the list by id and, when the level rose, copies the new level, costs and points into
 * every matching record, so it relies on a list loaded first.
 */
#include "replies/character/research_replies.h"

#include <optional>
#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/embedded_text.h"
#include "platform/text_codec.h"
#include "replies/reply_reader.h"

namespace {

std::string ResearchName(int32_t research_id) {
  // The table is keyed by the id as decimal text, e.g. 12 reads member "12", and element 0 of that
  // row is the name.
  return JsonToText(ResearchTable().Member(std::to_string(research_id)).At(0).get());
}

}  // namespace

const Json& ResearchTable() {
  // A function-local static is built on the first call only, with thread-safe initialisation in
  // C++11. A failed parse leaves an empty Json for the rest of the run; it is not retried.
  static const Json table = [] {
    const Json utf8 = ParseJson(ReadEmbeddedText("research_table.txt"));
    return utf8 ? MapJsonTexts(utf8.get(), &Utf8ToText) : Json();
  }();
  return table;
}

void DispatchResearchReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "research_list") return OnResearch_research_list(session, reply);
  if (action == "research_upgrade") return OnResearch_research_upgrade(session, reply);
}

void OnResearch_research_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  // The skill points are stored before group 0 is checked, so they update even when the list part
  // is not a group.
  if (!r.Read(1, session.player.skill_points)) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  // A list of the same length keeps its records; their numbers and names are all replaced.
  if (entries->Size() != session.research.size())
    session.research.assign(entries->Size(), ResearchEntry{});
  for (size_t k = 0; k < entries->Size(); ++k) {
    std::optional<ReplyReader> e = entries->Group(k);
    ResearchEntry& entry = session.research[k];
    // The eight fields are read in order and the first failure ends the handling. Earlier records
    // are already updated, and this record and later ones keep their old values, or zero records
    // if the length changed.
    if (!e || !(e->Read(0, entry.field_0) && e->Read(1, entry.research_id) &&
                e->Read(2, entry.level) && e->Read(3, entry.field_3) &&
                e->Read(4, entry.required_level) && e->Read(5, entry.kind) &&
                e->Read(6, entry.skill_cost) && e->Read(7, entry.field_7)))
      return;
    entry.name = ResearchName(entry.research_id);
  }
}

void OnResearch_research_upgrade(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 11) return;
  std::optional<int32_t> research_id = r.Int(2);
  std::optional<int32_t> level = r.Int(3);
  if (!research_id || !level) return;
  const ResearchEntry* listed = nullptr;
  // The first record with the id is the one judged; the write loop below still updates every
  // record with that id.
  for (const ResearchEntry& entry : session.research) {
    if (entry.research_id == *research_id) {
      listed = &entry;
      break;
    }
  }
  // An id the list lacks cannot be judged by its level: the upgrade is taken as done and its
  // points kept, so that the next pass spends what is really left.
  if (!listed) {
    int32_t points = 0;
    if (!r.Read(8, points)) return;
    LogAccountLine(session, 1, "奇术升级成功");
    session.player.skill_points = points;
    return;
  }
  // A level not above the listed one means refused, e.g. listed 3 with reply 3 logs failure, while
  // reply 4 goes on.
  if (*level <= listed->level) {
    LogAccountLine(session, 1, "奇术升级失败");
    return;
  }
  ResearchEntry values;
  int32_t points = 0;
  // The reply's order differs from the list's: index 4 is field_3, 6 is field_7 and 7 is
  // skill_cost. All five are read before anything is written, so a bad element changes nothing.
  if (!(r.Read(4, values.field_3) && r.Read(5, values.required_level) &&
        r.Read(6, values.field_7) && r.Read(7, values.skill_cost) && r.Read(8, points)))
    return;
  LogAccountLine(session, 1, "奇术升级成功");
  session.player.skill_points = points;
  for (ResearchEntry& entry : session.research) {
    if (entry.research_id != *research_id) continue;
    entry.level = *level;
    entry.field_3 = values.field_3;
    entry.required_level = values.required_level;
    entry.field_7 = values.field_7;
    entry.skill_cost = values.skill_cost;
  }
}
