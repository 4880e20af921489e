// The sweep module's replies on a session of their own: the battle countdown and the log lines
// of the start, the refusals and the pushes of a running sweep.
#include "replies/events/mission_practice_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Each test gets a fresh fixture, so the session always starts with account key 10001 and player
// id 812. Logged lines therefore begin with "[10001]", and a member entry with id 812 is shown by
// the session's nickname.
class MissionPracticeRepliesTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before any fixture is built.
  static void SetUpTestSuite() { LoadProtocolTables(); }
  MissionPracticeRepliesTest() {
    session_.connection.account_key = "10001";
    session_.connection.player_id = "812";
    session_.player.nickname = Gbk(u8"青云");
    // Role 74 has a name, while role 9 has a number in the name slot. The "unknown names" case
    // expects an empty bracket for 9: member [9,5] logs "[]" followed by the experience of 5.
    g_game_data.roles = ParseJson(Gbk(u8R"({"74":[0,"孙小圣"],"9":[0,7]})"));
    // Item 501 has a name and 502 has only a number, so a drop of 502 logs an empty bracket. Role
    // and item ids are looked up in separate tables, so [501,1] read as a member also logs "[]".
    g_game_data.items = ParseJson(Gbk(u8R"({"501":["灵石",10003],"502":[3]})"));
  }
  // g_game_data is a global, so it is reset to a default GameData to keep these tables away from
  // other tests.
  ~MissionPracticeRepliesTest() override { g_game_data = GameData(); }

  // ASSERT_TRUE returns only from this helper, so a reply that is not an array never reaches the
  // dispatcher, while the calling test goes on.
  void Handle(const std::string& action, const std::string& values) {
    Json reply = ParseJson(values);
    ASSERT_TRUE(reply.IsArray()) << values;
    DispatchMissionPracticeReply(session_, action, reply);
  }

  // The messages logged since the last call, without time stamps.
  std::vector<std::string> TakeLogged() {
    // Each logged entry ends in "\r\n". The loop keeps each line from its twelfth character up to
    // that break, which leaves "[10001]" and the message.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log_.text.size()) {
      const size_t end = log_.text.find("\r\n", at);
      lines.push_back(log_.text.substr(at + 11, end - at - 11));
      at = end + 2;
    }
    // Clearing the text makes each call return only what the last Handle logged, which the
    // per-case loops depend on.
    log_.text.clear();
    return lines;
  }

  // Returns a reference so a test can both preset the battle countdown and read it back.
  int32_t& Battle() { return session_.countdowns[CountdownSlot::battle]; }

  RecordingLogBox log_;
  AccountSession session_;
};

// Prefixes each expected line with the fixture's account key and passes it through Gbk, so it
// compares byte for byte with the logged text.
std::vector<std::string> Lines(std::initializer_list<const char8_t*> lines) {
  std::vector<std::string> out;
  for (const char8_t* line : lines) out.push_back("[10001]" + Gbk(line));
  return out;
}

TEST_F(MissionPracticeRepliesTest, StartIsLoggedByItsCode) {
  struct Case {
    const char* values;
    const char8_t* line;
    int32_t battle_after;
  } cases[] = {
      {"[0,1800,0]", u8"开始扫荡", 1800},
      {"[0,0,0]", u8"开始扫荡", 0},
      {"[1,1800,0]", u8"体力不足，无法扫荡", 77},
      {"[2,1800,0]", u8"背包满了，无法扫荡", 77},
      {"[3,1800,0]", u8"扫荡中", 77},
      {"[4,1800,0]", u8"元宝不足", 77},
  };
  // Presetting 77 shows which codes touch the countdown. Code 0 sets it to the second element
  // (1800, or 0), and codes 1 to 4 only log and leave 77.
  for (const Case& c : cases) {
    Battle() = 77;
    Handle("start_practice", c.values);
    EXPECT_EQ(TakeLogged(), Lines({c.line})) << c.values;
    EXPECT_EQ(Battle(), c.battle_after) << c.values;
  }
  // A two-element reply, or the unlisted code 9, neither logs nor changes the countdown.
  for (const char* values : {"[0,1800]", "[9,1800,0]"}) {
    Battle() = 77;
    Handle("start_practice", values);
    EXPECT_EQ(Battle(), 77) << values;
    EXPECT_TRUE(TakeLogged().empty()) << values;
  }
}

TEST_F(MissionPracticeRepliesTest, PushesKeepTheCountdownAndLogTheSweep) {
  struct Case {
    const char* name;
    std::string values;
    int32_t battle_after;
    std::vector<std::string> lines;
  } cases[] = {
      {"update time", "[7,[],[],600,0]", 600, {}},
      {"bag full", "[2,[],[],600,0]", 0, Lines({u8"背包已满！"})},
      {"round of the player",
       "[5,[[3,0,7,[[812,120]],[],0]],[],600,0]",
       77,
       Lines({u8"第3轮扫荡,剩余:7轮", u8"[青云]经验+120;"})},
      // Members first, then drops: one shape, one shared array, so both walks see all entries.
      {"round with partner and drop",
       "[5,[[4,0,6,[[74,30],[501,1]],[[74,30],[501,1]],0]],[],0,0]",
       77,
       Lines({u8"第4轮扫荡,剩余:6轮", u8"[孙小圣]经验+30;[]经验+1;",
              u8"掉落物品：[];[灵石];"})},
      {"round without members", "[5,[[1,0,9,[],[],0]],[],0,0]", 77,
       Lines({u8"第1轮扫荡,剩余:9轮"})},
      {"unknown names", "[5,[[2,0,8,[[9,5]],[],0]],[],0,0]", 77,
       Lines({u8"第2轮扫荡,剩余:8轮", u8"[]经验+5;"})},
      // Both groups have entries: they share one array, and each walk keeps its own entries.
      {"round beside a final report",
       "[5,[[3,0,7,[],[],0],[100,0,20,[],[],0,0,0,0]],"
       "[[3,0,7,[],[],0],[100,0,20,[],[],0,0,0,0]],0,0]",
       77,
       Lines({u8"第3轮扫荡,剩余:7轮"})},
      {"final report beside a round",
       "[6,[[3,0,7,[],[],0],[100,0,20,[],[],0,0,0,0]],"
       "[[3,0,7,[],[],0],[100,0,20,[],[],0,0,0,0]],0,0]",
       77,
       Lines({u8"副本结束,", u8"副本奖励:铜钱+100;阅历+20;"})},
      {"final report of zeros", "[6,[],[[0,0,0,[],[],0,0,0,0]],0,0]", 77,
       Lines({u8"副本结束,", u8"副本奖励:铜钱+0;阅历+0;"})},
      {"final report with everything",
       "[6,[],[[1500,5,300,[[812,900]],[[502,1]],10,0,0,0]],0,0]",
       77,
       Lines({u8"副本结束,[青云]经验+900;", u8"掉落物品：[];",
              u8"副本奖励:铜钱+1500;阅历+300;元宝+5;祝福:铜钱+10%;"})},
      {"drop with a name", "[6,[],[[0,0,0,[],[[501,2]],0,0,0,0]],0,0]", 77,
       Lines({u8"副本结束,", u8"掉落物品：[灵石];", u8"副本奖励:铜钱+0;阅历+0;"})},
      {"other kind", "[9,[],[],600,0]", 77, {}},
      {"too short", "[7,[],[],600]", 77, {}},
  };
  for (const Case& c : cases) {
    // Each push starts from 77. Kind 7 sets the countdown to the fourth element (600), kind 2 sets
    // it to 0 and logs, kinds 5 and 6 keep it, and kind 9 or a four-element reply does nothing.
    Battle() = 77;
    Handle("notify", c.values);
    EXPECT_EQ(Battle(), c.battle_after) << c.name;
    EXPECT_EQ(TakeLogged(), c.lines) << c.name;
  }
}

}  // namespace
