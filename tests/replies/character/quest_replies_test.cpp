// Replies of the quest module: the two quest lists rebuilt, joined with the "Quests" table and
// sorted by type, one quest's conditions patched, and the accept and hand-in results.
#include "replies/character/quest_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Parses the text and records a non-fatal failure naming the text when it is not an array, but
// still returns the result so the test runs on.
Json Reply(const std::string& text) {
  Json reply = ParseJson(text);
  EXPECT_TRUE(reply.IsArray()) << text;
  return reply;
}

// Collects the quest ids in list order, so that the order of a whole list can be checked in one
// comparison.
std::vector<int32_t> Ids(const std::vector<QuestEntry>& quests) {
  std::vector<int32_t> ids;
  for (const QuestEntry& q : quests) ids.push_back(q.quest_id);
  return ids;
}

// Builds an entry with only its id and state set; every other field keeps its default, so a field
// the reply fills shows up as changed.
QuestEntry Quest(int32_t id, int32_t state) {
  QuestEntry q;
  q.quest_id = id;
  q.state = state;
  return q;
}

// Loads the protocol tables once per suite. Each test then gets a fresh session and a six-row
// "Quests" table in the shared g_game_data.
class QuestRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  QuestRepliesTest() {
    session_.connection.account_key = "10001";
    // Columns: 0 type, 2 level, 3 name, 7, 8, 12 dialogue, 16 mission.
    g_game_data.quests = ParseJson(Gbk(
        u8R"({"11":[3,0,5,"日常",0,0,0,71,81,0,0,0,0,0,0,0,3001],)"
        u8R"("12":[1,0,10,"主线一",0,0,0,72,82,0,0,0,1,0,0,0,2001],)"
        u8R"("13":[4,0,30,"精英",0,0,0,0,0,0,0,0,1.00000001,0,0,0,2002],)"
        u8R"("14":[1,0,11,"主线二",0,0,0,0,0,0,0,0,2,0,0,0,2003],)"
        u8R"("15":[2,0,12,"支线",0,0,0,0,0,0,0,0,0,0,0,0,2004],)"
        u8R"("16":["4",0,"9",7,0,0,0,0,0,0,0,0,0,0,0,0,"2005"]})"));
  }
  // Resets the shared g_game_data after each test, so this table does not leak into later tests
  // that read the same global.
  ~QuestRepliesTest() override { g_game_data = GameData(); }

  RecordingLogBox log_;
  AccountSession session_;
};

// Both list actions throw away the old entries, look each quest up in the table and sort by type,
// keeping reply order among equal types. Worked through: 99 has no row and 16's type is a text, so
// both get type 0; 12 and 14 are 1, 15 is 2, 11 is 3 and 13 is 4. That gives 99, 16, 12, 14, 15,
// 11, 13.
TEST_F(QuestRepliesTest, ListsAreRebuiltFromTheTableAndSortedStablyByType) {
  // Types 3, 1, 4, 1, 2 in reply order; 99 is not in the table and 16's columns are texts.
  struct Case {
    const char* action;
    const char* reply;
    // A pointer to member, so that one table of cases drives both lists through session_.*c.list.
    std::vector<QuestEntry> AccountSession::*list;
    // States are given in reply order; the available list's reply carries no state, so every state
    // there is 0.
    std::vector<int32_t> states;
  } cases[] = {
      {"list_player_quest", "[[[11,1],[12,2],[13,1],[14,0],[15,-1],[99,1],[16,1]]]",
       &AccountSession::quests, {1, 2, 1, 0, -1, 1, 1}},
      {"can_receive_quest", "[[[11],[12],[13],[14],[15],[99],[16]]]",
       &AccountSession::available_quests, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<QuestEntry>& list = session_.*c.list;
    // Stale entries, one with a nonzero condition_kind, show that the rebuild drops them instead
    // of merging into them.
    list = {Quest(500, 1), Quest(501, 1)};
    list[0].condition_kind = 3;
    DispatchQuestReply(session_, c.action, Reply(c.reply));
    ASSERT_EQ(Ids(list), (std::vector<int32_t>{99, 16, 12, 14, 15, 11, 13})) << c.action;
    std::vector<int32_t> states;
    for (const QuestEntry& q : list) states.push_back(q.state);
    // States follow their quests: 99 and 16 first (types 0), then 12, 14, 15, 11, 13.
    const std::vector<int32_t>& s = c.states;
    // Each sorted position takes the state of its reply index: position 0 is quest 99, which is
    // reply index 5, and position 2 is quest 12, which is reply index 1.
    EXPECT_EQ(states, (std::vector<int32_t>{s[5], s[6], s[1], s[3], s[4], s[0], s[2]}))
        << c.action;
    // Index 2 is quest 12, the first entry of type 1.
    const QuestEntry& main = list[2];
    EXPECT_EQ(main.quest_type, 1);
    EXPECT_EQ(main.required_level, 10);
    EXPECT_EQ(main.name, Gbk(u8"主线一"));
    EXPECT_EQ(main.quests_row_7, 72);
    EXPECT_EQ(main.quests_row_8, 82);
    EXPECT_EQ(main.is_dialogue, 1);
    EXPECT_EQ(main.mission_id, 2001);
    // New entries start with no conditions, although the list was seeded with condition_kind 3.
    EXPECT_EQ(main.condition_kind, 0);
    EXPECT_EQ(main.conditions.Size(), 0u);
    // Index 3 is quest 14. Its column 12 holds 2, which gives 0, so only a value equal to 1 sets
    // is_dialogue, not any nonzero value.
    EXPECT_EQ(list[3].is_dialogue, 0) << "column 12 equal to 2";
    // Index 6 is quest 13, whose 1.00000001 lies within 1e-7 of 1 and so counts as 1.
    EXPECT_EQ(list[6].is_dialogue, 1) << "1 within 1e-7";
    // Index 0 is quest 99, which has no row, and index 1 is quest 16, whose columns are texts.
    for (int k : {0, 1}) {  // missing row, and a row of texts: numbers 0, name empty
      const QuestEntry& q = list[k];
      EXPECT_EQ(q.quest_type, 0);
      EXPECT_EQ(q.required_level, 0);
      EXPECT_EQ(q.name, "");
      EXPECT_EQ(q.mission_id, 0);
    }
  }
}

// Each entry of town_quest_show is [id, state, condition_kind, conditions]. The list keeps reply
// order with no sort by type, since 14 (type 1) stays ahead of 12.
TEST_F(QuestRepliesTest, TownQuestShowKeepsConditionsAndShortRepliesChangeNothing) {
  DispatchQuestReply(session_, "town_quest_show",
                     Reply("[[[14,1,0,[[7,1,3]]],[12,2,5,[]],[15,1,0,[[8,2,2],[9,0,1]]]]]"));
  ASSERT_EQ(Ids(session_.quests), (std::vector<int32_t>{14, 12, 15}));
  // The conditions are kept as JSON and compared through their text form.
  EXPECT_EQ(session_.quests[0].conditions.ToString(), "[[7,1,3]]");
  EXPECT_EQ(session_.quests[1].condition_kind, 5);
  EXPECT_EQ(session_.quests[2].conditions.ToString(), "[[8,2,2],[9,0,1]]");

  // Each of these actions gets an empty reply and must leave the list alone. "Accept_quest" also
  // checks that a name differing only in case is not handled.
  for (const char* action : {"town_quest_show", "list_player_quest", "can_receive_quest",
                             "npc_info_by_questid", "accept_quest", "Accept_quest"}) {
    DispatchQuestReply(session_, action, Reply("[]"));
  }
  // A complete_quest reply of six elements is one too few; the accept and hand-in test uses seven.
  DispatchQuestReply(session_, "complete_quest", Reply("[5,0,0,0,0,0]"));
  EXPECT_EQ(Ids(session_.quests), (std::vector<int32_t>{14, 12, 15}));
  EXPECT_TRUE(log_.TakeMessages().empty());

  // An empty group still replaces the list and so empties it, unlike the bare "[]" above.
  DispatchQuestReply(session_, "town_quest_show", Reply("[[]]"));
  EXPECT_TRUE(session_.quests.empty());
}

// The reply is [id, state, condition_kind, conditions]. State 1 patches quests, state 0 patches
// available_quests, and any other state patches nothing; within the chosen list only the first
// entry with that id changes.
TEST_F(QuestRepliesTest, NpcInfoPatchesTheFirstQuestOfTheListItsStateNames) {
  struct Case {
    const char* name;
    const char* reply;
    int patched_quest;      // index into quests, -1 for none
    int patched_available;  // index into available_quests, -1 for none
  } cases[] = {
      {"state 1, in the quest list", "[12,1,0,[[7,1,3]]]", 0, -1},
      {"state 1, duplicate id: only the first", "[14,1,0,[[7,1,3]]]", 1, -1},
      {"state 0, only in the quest list", "[14,0,0,[[7,1,3]]]", -1, -1},
      {"state 0, in the available list", "[13,0,0,[[7,1,3]]]", -1, 0},
      {"state 2", "[12,2,0,[[7,1,3]]]", -1, -1},
      {"state -1", "[12,-1,0,[[7,1,3]]]", -1, -1},
      {"unknown id", "[77,1,0,[[7,1,3]]]", -1, -1},
  };
  for (const Case& c : cases) {
    // Two entries with id 14 test that only the first of them is patched.
    session_.quests = {Quest(12, 1), Quest(14, 1), Quest(14, 1)};
    session_.available_quests = {Quest(13, 0)};
    // Seeding condition_kind 9 everywhere makes a patch, which writes the reply's 0, easy to see.
    for (auto* list : {&session_.quests, &session_.available_quests})
      for (QuestEntry& q : *list) q.condition_kind = 9;
    DispatchQuestReply(session_, "npc_info_by_questid", Reply(c.reply));
    for (size_t i = 0; i < session_.quests.size(); ++i) {
      const QuestEntry& q = session_.quests[i];
      const bool patched = static_cast<int>(i) == c.patched_quest;
      EXPECT_EQ(q.condition_kind, patched ? 0 : 9) << c.name << " quest " << i;
      // Entries left unpatched keep their null conditions, whose text form is "null".
      EXPECT_EQ(q.conditions.ToString(), patched ? "[[7,1,3]]" : "null") << c.name;
      // A patch never writes the reply's state into the entry.
      EXPECT_EQ(q.state, 1) << c.name;
    }
    const QuestEntry& a = session_.available_quests[0];
    EXPECT_EQ(a.condition_kind, c.patched_available == 0 ? 0 : 9) << c.name;
    EXPECT_EQ(a.state, 0) << c.name;
  }
  // An empty conditions array is stored as an empty array, not left null.
  session_.quests = {Quest(12, 1)};
  DispatchQuestReply(session_, "npc_info_by_questid", Reply("[12,1,0,[]]"));
  EXPECT_TRUE(session_.quests[0].conditions.IsArray());
  EXPECT_EQ(session_.quests[0].conditions.Size(), 0u);
}

// accept_quest logs a message for codes 5, 6 and 7, and nothing for 8 or for a code sent as a
// text. complete_quest needs seven elements: 5 logs one message, and any other code logs a message
// ending in that code, such as 6 or 0. Neither action touches the quest list.
TEST_F(QuestRepliesTest, AcceptAndHandInLogTheirResult) {
  struct Case {
    const char* action;
    const char* reply;
    std::u8string logged;
  } cases[] = {
      {"accept_quest", "[5]", u8"接任务成功"},
      {"accept_quest", "[6]", u8"接任务失败"},
      {"accept_quest", "[7]", u8"接任务失败，背包满了"},
      {"accept_quest", "[8]", u8""},
      {"accept_quest", "[\"5\"]", u8""},
      {"complete_quest", "[5,0,0,0,0,0,0]", u8"完成任务"},
      {"complete_quest", "[6,0,0,0,0,0,0]", u8"完成任务失败6"},
      {"complete_quest", "[0,0,0,0,0,0,0]", u8"完成任务失败0"},
      {"complete_quest", "[5,0,0,0,0,0]", u8""},
  };
  for (const Case& c : cases) {
    session_.quests = {Quest(12, 1)};
    DispatchQuestReply(session_, c.action, Reply(c.reply));
    std::vector<std::string> expected;
    // An empty expected text means that no message may be logged.
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    EXPECT_EQ(log_.TakeMessages(), expected) << c.action << " " << c.reply;
    EXPECT_EQ(Ids(session_.quests), std::vector<int32_t>{12});
  }
}

}  // namespace
