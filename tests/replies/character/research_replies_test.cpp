// Replies of the research module: the list with its names and the answer to an upgrade.
#include "replies/character/research_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/protocol.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// research_list with one entry per id: [0, id, level 10, 0, needs level 30, kind, cost 100, 0].
Json List(const std::vector<int>& ids, int points) {
  // Each entry is [0, id, 10, 0, 30, kind, 100, 0]. Its kind is 2 for id 3 and for ids of 29 and
  // up, and 1 otherwise, so id 29 in the test below has kind 2.
  std::string entries;
  for (int id : ids) {
    if (!entries.empty()) entries += ",";
    entries += "[0," + std::to_string(id) + ",10,0,30," + (id == 3 || id >= 29 ? "2" : "1") +
               ",100,0]";
  }
  // The reply has four elements: the entry group, the skill points and two zeros.
  return ParseJson("[[" + entries + "]," + std::to_string(points) + ",0,0]");
}

std::vector<std::string> Names(const AccountSession& s) {
  std::vector<std::string> names;
  for (const ResearchEntry& e : s.research) names.push_back(e.name);
  return names;
}

class ResearchRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  ResearchRepliesTest() { session_.connection.account_key = "10001"; }

  SteppingWaitClock clock_{100};
  RecordingLogBox log_;
  AccountSession session_;
};

// Names come from ids, not positions: id 29 sits at index 3 here. The second list has the same
// length but other ids, and every name changes with it. Id 4 gets an empty name.
TEST_F(ResearchRepliesTest, EveryListNamesItsEntriesByTheirIds) {
  DispatchResearchReply(session_, "research_list", List({1, 2, 3, 29, 30}, 500));
  EXPECT_EQ(session_.player.skill_points, 500);
  EXPECT_EQ(Names(session_), std::vector<std::string>({Gbk(u8"生命值"), Gbk(u8"攻击力"),
                                                       Gbk(u8"玄武阵"), Gbk(u8"青龙阵"),
                                                       Gbk(u8"朱雀阵")}));
  const ResearchEntry& e = session_.research[3];
  EXPECT_EQ(e.research_id, 29);
  EXPECT_EQ(e.level, 10);
  EXPECT_EQ(e.required_level, 30);
  EXPECT_EQ(e.kind, 2);
  EXPECT_EQ(e.skill_cost, 100);

  // Same length, other ids: the names follow the ids.
  DispatchResearchReply(session_, "research_list", List({5, 6, 31, 7, 4}, 400));
  EXPECT_EQ(Names(session_), std::vector<std::string>({Gbk(u8"防御力"), Gbk(u8"法术攻击"),
                                                       Gbk(u8"白虎阵"), Gbk(u8"法术防御"),
                                                       ""}));
  EXPECT_EQ(session_.research[2].research_id, 31);

  // A three-element reply is ignored and the five entries stay. The four-element one empties the
  // list and takes its points from element 1.
  DispatchResearchReply(session_, "research_list", ParseJson("[[],77,0]"));
  EXPECT_EQ(session_.research.size(), 5u);
  DispatchResearchReply(session_, "research_list", ParseJson("[[],77,0,0]"));
  EXPECT_TRUE(session_.research.empty());
  EXPECT_EQ(session_.player.skill_points, 77);
}

// An upgrade reply carries the id at index 2, the new level at 3, field_3 at 4, the required level
// at 5, field_7 at 6, the cost at 7 and the points at 8. It succeeds when the reported level is
// above the stored 10. So 11 takes the new values and points 380, while 10 or 9 logs a failure and
// leaves both the entry and the 500 points unchanged.
TEST_F(ResearchRepliesTest, UpgradeOfAListedIdIsJudgedByTheLevelItReports) {
  struct Case {
    const char* name;
    const char* reply;
    std::u8string logged;  // empty: nothing
    int32_t points;
    int32_t level;
    int32_t required_level;
    int32_t skill_cost;
  } cases[] = {
      {"raised level", "[0,0,2,11,4,40,6,1200,380,0,0]", u8"奇术升级成功", 380, 11, 40, 1200},
      {"level unchanged", "[5,0,2,10,4,40,6,1200,380,0,0]", u8"奇术升级失败", 500, 10, 30, 100},
      {"level lower", "[5,0,2,9,4,40,6,1200,380,0,0]", u8"奇术升级失败", 500, 10, 30, 100},
      // Nothing to judge it by: taken as done, its points kept, no entry touched.
      {"unlisted id", "[0,0,8,11,4,40,6,1200,380,0,0]", u8"奇术升级成功", 380, 10, 30, 100},
      {"too short", "[0,0,2,11,4,40,6,1200,380,0]", u8"", 500, 10, 30, 100},
  };
  for (const Case& c : cases) {
    // Clearing and relisting gives every case the same three entries at level 10 with 500 points.
    session_.research.clear();
    DispatchResearchReply(session_, "research_list", List({1, 2, 3}, 500));
    // The log text is emptied so that the substring below sees only this case's message.
    log_.text.clear();
    DispatchResearchReply(session_, "research_upgrade", ParseJson(c.reply));
    // Keeps only the message by cutting a fixed 18 bytes from the front and 2 from the end of the
    // logged text.
    const std::string logged = log_.text.empty() ? "" : log_.text.substr(18, log_.text.size() - 20);
    EXPECT_EQ(logged, Gbk(c.logged)) << c.name;
    EXPECT_EQ(session_.player.skill_points, c.points) << c.name;
    // Index 1 is id 2, the entry that every case upgrades.
    const ResearchEntry& e = session_.research[1];
    EXPECT_EQ(e.level, c.level) << c.name;
    EXPECT_EQ(e.required_level, c.required_level) << c.name;
    EXPECT_EQ(e.skill_cost, c.skill_cost) << c.name;
    EXPECT_EQ(e.kind, 1) << c.name;
    EXPECT_EQ(e.name, Gbk(u8"攻击力")) << c.name;
    EXPECT_EQ(session_.research[0].level, 10) << c.name;
  }
  // The last case was too short, so field_3 still holds the list's 0.
  EXPECT_EQ(session_.research[1].field_3, 0);
  // A successful upgrade copies reply elements 4 and 6 into field_3 and field_7.
  DispatchResearchReply(session_, "research_upgrade", ParseJson("[0,0,2,11,4,40,6,1200,380,0,0]"));
  EXPECT_EQ(session_.research[1].field_3, 4);
  EXPECT_EQ(session_.research[1].field_7, 6);
}

}  // namespace
