#pragma once
// The quest lists of the main window: the quests the selected account can accept and the
// player's own quests, one row per quest in the order of the session's list, under the columns
// "序号", "名称", "类别", "对话", "经验", "铜钱", "状态".
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AccountSession;
struct QuestEntry;

// 1 "主线", 2 "支线", 3 "日常", 4 "精英", anything else "--".
std::string QuestTypeName(int32_t type);

enum class QuestListKind { kReceivable, kAccepted };

struct QuestListRow {
  int32_t quest_id = 0;              // the row's item data
  std::array<std::string, 7> texts;  // one per column
};

// The rows of one list. Experience and coins are elements 9 and 10 of the quest's row in the
// game table "Quests" (0 when the table lacks them). State texts: -1 "限制", 0 "可接", 1 "已接"
// in the receivable list and "未完" in the player's list, 2 "完成", anything else empty.
std::vector<QuestListRow> QuestListRows(const std::vector<QuestEntry>& quests,
                                        QuestListKind kind);

// The click handlers of "未接任务按钮" and "已接任务按钮": with g_selected_account naming a
// session, ask the server for that list (the reply rebuilds it) and show it; with no valid
// selection, or when the session goes while the request waits, nothing is shown.
void ShowReceivableQuests();
void ShowAcceptedQuests();
