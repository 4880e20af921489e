// The game-table look-ups of the mission automations: mission towns, monster names, the town of
// a mission, the picks from a town's lists, and whether a quest still needs kills.
#include "automation/mission_lookups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/mission_fight.h"
#include "automation/quests.h"
#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "tests/support/test_support.h"

namespace {

// Fixture for the look-up tests: the protocol tables are loaded once for the suite, and the
// destructor resets the global game data, so a table set by one test never reaches the next.
class MissionLookupsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  ~MissionLookupsTest() override { g_game_data = GameData(); }
};

TEST_F(MissionLookupsTest, MissionTownsFollowTheTableOrderAndTheTownNumbers) {
  // Towns in table order, not numeric order: 8 has 51, 3 has a string, 6 lacks a fourth field and
  // 10 has 0, and none of them is ever expected. With from_fourth, 7 (value 3) and 1 (value 1)
  // drop out while 2 (value 4), 5 (50), 4 (49) and 9 (7.9) stay.
  g_game_data.towns = ParseJson(
      R"({"2":[0,0,0,4],"5":[0,0,0,50],"4":[0,0,0,49],"9":[0,0,0,7.9],"7":[0,0,0,3],)"
      R"("8":[0,0,0,51],"1":[0,0,0,1],"3":[0,0,0,"5"],"6":[0,0,0],"10":[0,0,0,0]})");
  struct Case {
    bool from_fourth;
    std::vector<int32_t> towns;
  } cases[] = {{true, {2, 5, 4, 9}}, {false, {2, 5, 4, 9, 7, 1}}};
  for (const Case& c : cases) {
    // The list starts with 99, so the expected values show that the call replaces its output
    // rather than appending to it.
    std::vector<int32_t> towns = {99};
    ListMissionTowns(towns, c.from_fourth);
    EXPECT_EQ(towns, c.towns) << c.from_fourth;
  }
  // An empty towns table must empty the output, 99 included.
  g_game_data.towns = Json();
  std::vector<int32_t> towns = {99};
  ListMissionTowns(towns, true);
  EXPECT_TRUE(towns.empty());
}

TEST_F(MissionLookupsTest, MonsterNamesByNumberOrDigitText) {
  // Each value is [id, name]. "e" repeats id 7, yet 7 still expects the name of "a". The digit
  // text "8" and the double 11.0 both match. A non-string name (9), the text "10x" and the absent
  // 12 give an empty name.
  g_game_data.monsters = ParseJson(Gbk(
      u8R"({"a":[7,"山贼"],"b":["8","树妖"],"c":[9,12],"d":["10x","假"],"e":[7,"后来的"],)"
      u8R"("f":[11.0,"石精"]})"));
  struct Case {
    int32_t id;
    std::u8string name;
  } cases[] = {{7, u8"山贼"}, {8, u8"树妖"}, {9, u8""}, {10, u8""}, {11, u8"石精"}, {12, u8""}};
  for (const Case& c : cases) EXPECT_EQ(MonsterName(c.id), Gbk(c.name)) << c.id;
}

TEST_F(MissionLookupsTest, MissionTownGoesThroughTheSection) {
  // A mission's section is element 0 of its entry, and a section's town is element 2. "x" and the
  // empty entry both read as section 0, which the table maps to town 8.
  g_game_data.missions = ParseJson(R"({"2001":[30],"2002":[31],"2003":["x"],"2004":[]})");
  g_game_data.sections = ParseJson(R"({"30":[0,0,3],"0":[0,0,8],"31":[0,0]})");
  struct Case {
    int32_t mission;
    int32_t section;
    int32_t town;
  } cases[] = {{2001, 30, 3}, {2002, 31, 0}, {2003, 0, 8}, {2004, 0, 8}, {9999, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(MissionSection(c.mission), c.section) << c.mission;
    EXPECT_EQ(MissionTown(c.mission), c.town) << c.mission;
  }
  EXPECT_EQ(SectionTown(30), 3);
  EXPECT_EQ(SectionTown(77), 0);
}

TEST_F(MissionLookupsTest, PicksTakeTheMissionOrTheListsLast) {
  AccountSession session;
  // With both activity lists empty, each pick is 0.
  EXPECT_EQ(PickSectionMission(session, 5), 0);
  EXPECT_EQ(PickHeroMission(session, 5), 0);
  // Each entry's first field is the mission. A requested mission found in the list is returned (5,
  // 15); otherwise the list's last entry is (8 gives 7, 5 gives 16). The second field does not
  // steer the choice: 6 is never picked.
  session.activity.sections = {{5, 0, 0, 0}, {6, 1, 0, 0}, {7, 0, 0, 0}};
  session.activity.hero_missions = {{15, 1, 0, 1}, {16, 0, 0, 0}};
  EXPECT_EQ(PickSectionMission(session, 5), 5);
  EXPECT_EQ(PickSectionMission(session, 8), 7);
  EXPECT_EQ(PickHeroMission(session, 15), 15);
  EXPECT_EQ(PickHeroMission(session, 5), 16);
}

TEST_F(MissionLookupsTest, QuestNeedsKillsWhileAMonsterCountIsShort) {
  // Each condition is [monster, killed, needed]. Only condition_kind 0 counts, and any entry whose
  // killed is below needed makes the quest need kills. An entry with no third field reads needed
  // as 0, so it is never short.
  struct Case {
    const char* name;
    int32_t condition_kind;
    const char* conditions;  // nullptr: none
    bool needs;
  } cases[] = {
      {"one short", 0, "[[7,1,3]]", true},
      {"all met", 0, "[[7,3,3],[8,5,2]]", false},
      {"the second short", 0, "[[7,3,3],[8,1,2]]", true},
      {"not monsters", 1, "[[7,1,3]]", false},
      {"empty", 0, "[]", false},
      {"none", 0, nullptr, false},
      {"not an array", 0, "{\"a\":[7,1,3]}", false},
      {"a short entry reads 0", 0, "[[7,1]]", false},
      {"doubles compare as numbers", 0, "[[7,2.5,3]]", true},
  };
  for (const Case& c : cases) {
    QuestEntry quest;
    quest.condition_kind = c.condition_kind;
    // A null text leaves conditions at the default of QuestEntry.
    if (c.conditions) quest.conditions = ParseJson(c.conditions);
    EXPECT_EQ(QuestNeedsMonsterKills(quest), c.needs) << c.name;
  }
}

}  // namespace
