/*
 * Handles the quest replies. The two quest-list replies and the receivable-quest reply all go
 * through RebuildQuests. It resizes the target list to the count of group 0, reads each entry's id
 * and, depending on the reply, its state and conditions, fills the rest from the game's Quests
 * table and sorts the list by quest type. npc_info_by_questid then patches the conditions of one
 * entry already in one of those lists, so it only finds quests a rebuild has put there. Accept and
 * hand-in replies only log their result code.
 */
#include "replies/character/quest_replies.h"

#include <algorithm>
#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

namespace {

// What an entry of a rebuilt list carries besides the quest id.
enum class QuestFields { kIdOnly, kState, kStateAndConditions };

// The row is looked up by the id written as decimal text, e.g. id 1203 reads member "1203".
// Columns 0, 2, 3, 7, 8, 12 and 16 are copied. Column 12 gives is_dialogue 1 only when it equals 1
// as a number, so 2 gives 0.
void FillFromQuestsTable(QuestEntry& quest) {
  const Json row = g_game_data.quests.Member(std::to_string(quest.quest_id));
  const auto number = [&row](size_t column) { return JsonToInt32(row.At(column).get()); };
  quest.quest_type = number(0);
  quest.required_level = number(2);
  quest.name = JsonToText(row.At(3).get());
  quest.quests_row_7 = number(7);
  quest.quests_row_8 = number(8);
  quest.is_dialogue = JsonNumbersEqual(JsonToDouble(row.At(12).get()), 1) ? 1 : 0;
  quest.mission_id = number(16);
}

// Rebuilds a list from group 0 of the reply, one zero record per entry, then sorts it. A read of
// the wrong kind stops the rebuild there, unsorted.
void RebuildQuests(std::vector<QuestEntry>& quests, const Json& reply, QuestFields fields) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  const size_t count = entries->Size();
  // Earlier contents are dropped before any read. A reply that fails at entry 2 of 5 leaves
  // entries 0 and 1 filled and entries 3 and 4 as zero records.
  quests.assign(count, QuestEntry{});
  for (size_t i = 0; i < count; ++i) {
    std::optional<ReplyReader> entry = entries->Group(i);
    if (!entry) return;
    QuestEntry& quest = quests[i];
    if (!entry->Read(0, quest.quest_id)) return;
    // kState and kStateAndConditions both read the state at index 1; only kIdOnly skips it.
    if (fields != QuestFields::kIdOnly && !entry->Read(1, quest.state)) return;
    if (fields == QuestFields::kStateAndConditions) {
      if (!entry->Read(2, quest.condition_kind)) return;
      // The conditions are kept as the raw element at index 3, without a kind check, for later use
      // as they are.
      quest.conditions = entry->value().At(3);
    }
    // Must come before the sort, because quest_type, the sort key, comes only from the table.
    FillFromQuestsTable(quest);
  }
  // Reached only when every entry was read and filled, so a partial rebuild stays in reply order.
  SortQuestRecords(quests);
}

}  // namespace

void DispatchQuestReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "town_quest_show") return OnQuest_town_quest_show(session, reply);
  if (action == "list_player_quest") return OnQuest_list_player_quest(session, reply);
  if (action == "npc_info_by_npcid") return;
  if (action == "npc_info_by_questid") return OnQuest_npc_info_by_questid(session, reply);
  if (action == "can_receive_quest") return OnQuest_can_receive_quest(session, reply);
  if (action == "accept_quest") return OnQuest_accept_quest(session, reply);
  if (action == "complete_quest") return OnQuest_complete_quest(session, reply);
}

void OnQuest_town_quest_show(AccountSession& session, const Json& reply) {
  RebuildQuests(session.quests, reply, QuestFields::kStateAndConditions);
}

void OnQuest_list_player_quest(AccountSession& session, const Json& reply) {
  RebuildQuests(session.quests, reply, QuestFields::kState);
}

void OnQuest_can_receive_quest(AccountSession& session, const Json& reply) {
  RebuildQuests(session.available_quests, reply, QuestFields::kIdOnly);
}

void OnQuest_npc_info_by_questid(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  // The id stays a raw number and is matched with JsonNumbersEqual, so ids compare by numeric
  // value.
  const json_object* quest_id = r.Number(0);
  std::optional<int32_t> state = r.Int(1);
  if (!quest_id || !state) return;
  std::vector<QuestEntry>* quests = nullptr;
  // State 0 looks in the receivable list and 1 in the player's list; any other state changes
  // neither.
  if (*state == 0) quests = &session.available_quests;
  if (*state == 1) quests = &session.quests;
  if (!quests) return;
  // Only the first entry with a matching id is patched; no match changes nothing.
  for (QuestEntry& quest : *quests) {
    if (!JsonNumbersEqual(quest.quest_id, JsonToDouble(quest_id))) continue;
    if (!r.Read(2, quest.condition_kind)) return;
    quest.conditions = r.value().At(3);
    return;
  }
}

void OnQuest_accept_quest(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "Quest.SUCCEED")) {
    LogAccountLine(session, 1, "接任务成功");
  } else if (ResultCodeEquals(code, "Quest.FAILED")) {
    LogAccountLine(session, 1, "接任务失败");
  } else if (ResultCodeEquals(code, "Quest.PACKFULL")) {
    LogAccountLine(session, 1, "接任务失败，背包满了");
  }
}

void OnQuest_complete_quest(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // At least seven elements are required although only element 0 is read, so a shorter reply logs
  // nothing at all.
  if (r.Size() < 7) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  // A refused hand-in must not read as a finished quest.
  if (ResultCodeEquals(code, "Quest.SUCCEED")) {
    LogAccountLine(session, 1, "完成任务");
  } else {
    // The failure line carries the code as a 64-bit integer, so each refusal reason stays apart in
    // the log.
    LogAccountLine(session, 1, "完成任务失败" + std::to_string(JsonToInt64(code)));
  }
}

void SortQuestRecords(std::vector<QuestEntry>& quests) {
  // Ascending type with ties kept in place, e.g. ids a, b, c of types 2, 1, 2 become b, a, c.
  std::stable_sort(quests.begin(), quests.end(), [](const QuestEntry& a, const QuestEntry& b) {
    return a.quest_type < b.quest_type;
  });
}
