// The escort module's replies on a session of their own: counters, the escort list, the log.
#include "replies/events/take_bible_replies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Each test starts with server time 1000 and own player id 812. An escort entry whose first
// element is 812 is the player's own.
class TakeBibleRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  TakeBibleRepliesTest() {
    session_.connection.account_key = "10001";
    session_.connection.player_id = "812";
    session_.connection.server_time = 1000;
  }
  // The clock source is a process-wide hook, so it is cleared here and a clock set by one test
  // never reaches the next.
  ~TakeBibleRepliesTest() override { SetComputerClockSource(nullptr); }

  void Handle(const std::string& action, const std::string& values) {
    Json reply = ParseJson(values);
    ASSERT_TRUE(reply.IsArray()) << values;
    DispatchTakeBibleReply(session_, action, reply);
  }

  // Only the player id is set and every other field keeps its default. The details test relies on
  // this when it expects level 0 for entries no reply touched.
  static EscortEntry Escort(int32_t id) {
    EscortEntry e;
    e.player_id = id;
    return e;
  }

  RecordingLogBox log_;
  AccountSession session_;
};

TEST_F(TakeBibleRepliesTest, OutcomesAreLoggedByTheirCodes) {
  struct Case {
    const char* action;
    const char* values;
    const char8_t* line;  // the line's text, after the account key
    int32_t intercepts_after;
  } cases[] = {
      {"rob", "[8,0,\"\",500,10,0,[],0,0]", u8"拦截取经成功,获得铜币+500;声望+10;", 3},
      {"rob", "[8,0,\"\",0,10,0,[],0,0]", u8"拦截取经战败", 4},
      {"rob", "[12,0,\"\",500,10,0,[],0,0]", u8"取经途中无法拦截", 4},
      {"rob", "[19,0,\"\",500,10,0,[],0,0]", u8"拦截取经失败19", 4},
      {"refresh", "[8,3,0]", u8"刷新使者成功！", 4},
      {"refresh", "[15,3,0]", u8"刷新使者失败！元宝不足！", 4},
      {"refresh", "[2,3,0]", u8"刷新使者失败！", 4},
      {"start_take_bible", "[8]", u8"开始护送使者", 4},
      {"start_take_bible", "[9]", u8"护送使者失败", 4},
  };
  // Every case starts from an empty log, 4 intercepts and envoy level 1. A code 8 rob with 500 in
  // its fourth element counts as won and uses one intercept (4 to 3), while the same code with 0
  // logs another line and keeps 4.
  for (const Case& c : cases) {
    log_.text.clear();
    session_.counters.intercepts_left = 4;
    session_.activity.envoy_level = 1;
    Handle(c.action, c.values);
    // The search uses find, not equality, so the handler may log other lines as well; the expected
    // one must end in "\r\n".
    EXPECT_NE(log_.text.find("[10001]" + Gbk(c.line) + "\r\n"), std::string::npos)
        << c.action << " " << c.values << log_.text;
    EXPECT_EQ(session_.counters.intercepts_left, c.intercepts_after) << c.values;
  }
  EXPECT_EQ(session_.activity.envoy_level, 1);  // only a successful refresh sets it
  // A code 8 refresh copies its second element, 3, into the envoy level.
  Handle("refresh", "[8,3,0]");
  EXPECT_EQ(session_.activity.envoy_level, 3);
  log_.text.clear();
  // Too short replies are ignored whole: the 7-element rob and the 2-element refresh log nothing.
  Handle("rob", "[8,0,\"\",500,10,0,[]]");  // 7 elements: too short
  Handle("refresh", "[8,3]");
  EXPECT_EQ(log_.text, "");
}

TEST_F(TakeBibleRepliesTest, CountersAndCountdowns) {
  // The info reply sets escorts_left to -1 and takes the refresh cost from its fifth element, 20.
  Handle("get_take_bible_info", "[[],[],3,2,20,0,0,\"\",0]");
  EXPECT_EQ(session_.counters.escorts_left, -1);
  EXPECT_EQ(session_.activity.envoy_refresh_cost, 20);
  // The update reply takes intercepts from the first element and escorts from the second.
  Handle("get_take_bible_updata_data", "[2,5]");
  EXPECT_EQ(session_.counters.intercepts_left, 2);
  EXPECT_EQ(session_.counters.escorts_left, 5);
  Handle("get_rob_take_bible_cd_time", "[600,0]");
  EXPECT_EQ(session_.countdowns[CountdownSlot::rob_cooldown], 600);
  // A one-element cool-down reply is ignored, so 600 stays.
  Handle("get_rob_take_bible_cd_time", "[5]");
  EXPECT_EQ(session_.countdowns[CountdownSlot::rob_cooldown], 600);
}

// The arrival countdown is the own escort's fourth element minus server time: 2800 − 1000 = 1800.
// 1000 or 900 gives 0, never a negative value. The own escort is dropped from the list, and a
// group with no own escort leaves the countdown untouched.
TEST_F(TakeBibleRepliesTest, TheOpenReplyListsOthersAndTimesTheOwnEscort) {
  struct Case {
    const char* name;
    std::optional<int64_t> server_time;
    const char* group;
    int32_t arrival_before;
    int32_t arrival_after;
    size_t listed;
  } cases[] = {
      {"own escort 1800 s away", 1000, "[[812,3,0,2800,0,0,0],[5,1,0,9,0,0,0]]", 7, 1800, 1},
      {"own escort arrived now", 1000, "[[812,3,0,1000,0,0,0]]", 7, 0, 0},
      {"own escort arrived before", 1000, "[[812,3,0,900,0,0,0]]", 7, 0, 0},
      {"no own escort", 1000, "[[5,1,0,9,0,0,0],[6,2,0,9,0,0,0]]", 7, 7, 2},
      // The computer's clock, 2000, stands in for the server's.
      {"no server clock yet", std::nullopt, "[[812,3,0,2800,0,0,0]]", 7, 800, 0},
      {"no escorts", 1000, "[]", 7, 7, 0},
  };
  // With no server time the clock gives 2000, so 2800 − 2000 = 800.
  SetComputerClockSource([] { return int64_t{2000}; });
  for (const Case& c : cases) {
    // Three stale entries are preset so each case shows that the reply replaces the list rather
    // than adding to it.
    session_.activity.escorts = {Escort(99), Escort(98), Escort(97)};
    session_.connection.server_time = c.server_time;
    session_.countdowns[CountdownSlot::escort_arrival] = c.arrival_before;
    // Element 2 of the reply (3) becomes intercepts_left and element 4 (2) becomes escorts_left in
    // every case.
    Handle("open_take_bible", std::string("[") + c.group + ",0,3,1,2,0,0,0,0]");
    EXPECT_EQ(session_.countdowns[CountdownSlot::escort_arrival], c.arrival_after) << c.name;
    EXPECT_EQ(session_.activity.escorts.size(), c.listed) << c.name;
    EXPECT_EQ(session_.counters.intercepts_left, 3) << c.name;
    EXPECT_EQ(session_.counters.escorts_left, 2) << c.name;
  }
}

// Ids 5 and 6 appear in the list, and 5 appears twice. A detail reply fills only the first entry
// of its id: name from element 1, level 2, times robbed 3, rob limit 4, value_2 from 10 and text_2
// from 11.
TEST_F(TakeBibleRepliesTest, DetailsAndPushesChangeTheFirstEscortOfTheirId) {
  session_.activity.escorts = {Escort(5), Escort(6), Escort(5)};
  Handle("get_player_take_bible", "[5,\"bob\",45,1,2,\"t\",0,0,0,0,3,\"u\"]");
  Handle("get_player_take_bible", "[77,\"x\",45,1,2,\"t\",0,0,0,0,3,\"u\"]");  // not listed
  const std::vector<EscortEntry>& e = session_.activity.escorts;
  EXPECT_EQ(e[0].player_name, "bob");
  EXPECT_EQ(e[0].level, 45);
  EXPECT_EQ(e[0].times_robbed, 1);
  EXPECT_EQ(e[0].rob_limit, 2);
  EXPECT_EQ(e[0].value_2, 3);
  EXPECT_EQ(e[0].text_2, "u");
  EXPECT_EQ(e[2].level, 0);
  EXPECT_EQ(e[1].level, 0);

  // ROB names the escort in field 2 of the first group's entries; ARRIVAL in the fifth group's.
  Handle("notify", "[24,[[1,\"a\",5,\"b\",0,0,0],[1,\"a\",77,\"b\",0,0,0]],[],[],[],[]]");
  // The rob push raises times_robbed of the first escort 5 from 1 to 2. The entry for id 77
  // matches nothing and is skipped.
  EXPECT_EQ(e[0].times_robbed, 2);
  EXPECT_EQ(e[2].times_robbed, 0);
  // As the decoder hands it over: the empty fourth group shares the fifth group's entries.
  Handle("notify", "[28,[],[],[],[[6],[77]],[[6],[77]]]");
  // The arrival push marks escort 6 with level −1, and the unlisted 77 changes nothing.
  EXPECT_EQ(e[1].level, -1);
  EXPECT_EQ(e[0].level, 45);
  Handle("notify", "[99,[],[],[[7,1,0,0,0,0,0]],[],[]]");  // another kind: nothing
  EXPECT_EQ(e.size(), 3u);

  // While the own id is not known, an escort of id 0 is another player's.
  session_.connection.player_id.clear();
  Handle("open_take_bible", "[[[0,1,0,9,0,0,0]],0,3,1,2,0,0,0,0]");
  // The escort of id 0 stays listed, so the list has one entry.
  EXPECT_EQ(e.size(), 1u);
}

}  // namespace
