/*
 * Builds the display rows of an account's quest lists and refreshes the lists for the account
 * selected in the window. Each Show function sends its quest request, then fills the list from
 * what the reply stored in the session. The experience and coins columns come from elements 9 and
 * 10 of the quest's "Quests" table row.
 */
#include "automation/quest_lists.h"

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/game_data.h"
#include "core/panel_refresh.h"
#include "core/session_ref.h"
#include "requests/quest_requests.h"

namespace {

constexpr size_t kExperienceElement = 9;
constexpr size_t kCoinsElement = 10;

// State 1 reads as "已接" in the receivable list and "未完" in the accepted list; any state outside -1
// to 2 shows as empty.
std::string QuestStateText(int32_t state, QuestListKind kind) {
  switch (state) {
    case -1:
      return "限制";
    case 0:
      return "可接";
    case 1:
      return kind == QuestListKind::kReceivable ? "已接" : "未完";
    case 2:
      return "完成";
    default:
      return "";
  }
}

// The element is shown as its 64-bit integer value in decimal.
std::string QuestTableValue(int32_t quest_id, size_t element) {
  Json row = g_game_data.quests.Member(std::to_string(quest_id));
  return std::to_string(JsonToInt64(row.At(element).get()));
}

// The request first; the list is shown only when the session is still there after its wait.
void ShowQuests(int32_t (*request)(AccountSession&), void (*fill)(AccountSession&)) {
  // With no session at the selected index, the shown list stays as it was.
  AccountSession* session = SessionAt(g_selected_account);
  if (!session) return;
  SessionRef ref(*session);
  if (ref.Gone()) return;
  request(*session);
  if (ref.Gone()) return;
  fill(*session);
}

}  // namespace

// Only types 1 to 4 have names; any other type shows "--".
std::string QuestTypeName(int32_t type) {
  switch (type) {
    case 1:
      return "主线";
    case 2:
      return "支线";
    case 3:
      return "日常";
    case 4:
      return "精英";
    default:
      return "--";
  }
}

std::vector<QuestListRow> QuestListRows(const std::vector<QuestEntry>& quests,
                                        QuestListKind kind) {
  std::vector<QuestListRow> rows;
  rows.reserve(quests.size());
  for (size_t i = 0; i < quests.size(); ++i) {
    const QuestEntry& q = quests[i];
    QuestListRow& row = rows.emplace_back();
    row.quest_id = q.quest_id;
    // The first column is the 1-based position in the reply's order; for example, the third quest
    // shows "3".
    row.texts = {std::to_string(i + 1),
                 q.name,
                 QuestTypeName(q.quest_type),
                 q.is_dialogue ? "是" : "否",
                 QuestTableValue(q.quest_id, kExperienceElement),
                 QuestTableValue(q.quest_id, kCoinsElement),
                 QuestStateText(q.state, kind)};
  }
  return rows;
}

void ShowReceivableQuests() {
  ShowQuests([](AccountSession& s) { return Quest_can_receive_quest(s); },
             FillReceivableQuestList);
}

// Quest_list_player_quest already matches the request signature, so it is passed directly.
void ShowAcceptedQuests() { ShowQuests(Quest_list_player_quest, FillAcceptedQuestList); }
