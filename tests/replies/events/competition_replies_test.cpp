// The treasure hunt's, the tower's and the arena's replies on a session of their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/events/super_sport_replies.h"
#include "replies/events/tower_replies.h"
#include "replies/events/treasure_hunt_replies.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Each test builds a fresh fixture, so the session starts from its defaults and log_ collects only
// what that test's dispatches write.
class CompetitionRepliesTest : public ::testing::Test {
 protected:
  // Loaded once for the suite, before the first fixture is built, because every dispatcher below
  // relies on these tables.
  static void SetUpTestSuite() { LoadProtocolTables(); }
  CompetitionRepliesTest() {
    session_.connection.account_key = "10001";
    session_.connection.player_id = "812";
  }
  // Parses the reply and marks a non-array result as a failure without stopping, so the test still
  // goes on with whatever was parsed.
  static Json Reply(const std::string& text) {
    Json reply = ParseJson(text);
    EXPECT_TRUE(reply.IsArray()) << text;
    return reply;
  }
  RecordingLogBox log_;
  AccountSession session_;
};

TEST_F(CompetitionRepliesTest, TreasureHunt) {
  TreasureHuntState& h = session_.activity.treasure_hunt;
  // Four elements, one short. After it and the nine-element challenge below, tries_left still
  // reads 0 and nothing has been logged.
  DispatchTreasureHuntReply(session_, "enter_level", Reply("[1,6,9,9]"));  // one short
  DispatchTreasureHuntReply(session_, "challenge", Reply("[13,0,12,0,0,4,1,[],0]"));
  EXPECT_EQ(h.tries_left, 0);
  EXPECT_EQ(log_.text, "");
  // A nonzero code in element 0 logs the failure and keeps tries_left at 0.
  DispatchTreasureHuntReply(session_, "enter_level", Reply("[1,6,9,9,0]"));
  EXPECT_NE(log_.text.find(Gbk(u8"进入寻宝关卡失败")), std::string::npos);
  EXPECT_EQ(h.tries_left, 0);
  // On code 0, element 1 (6) becomes challenge_mode and element 2 (9) becomes tries_left.
  DispatchTreasureHuntReply(session_, "enter_level", Reply("[0,6,9,2,0]"));
  EXPECT_EQ(h.challenge_mode, 6);
  EXPECT_EQ(h.tries_left, 9);
  log_.text.clear();
  // Element 2 (12) becomes the gesture, element 5 (4) tries_left and element 6 (1) level_open.
  DispatchTreasureHuntReply(session_, "challenge", Reply("[0,0,12,0,0,4,1,[],0,0]"));
  EXPECT_EQ(log_.text, "");  // no round code: stored, not logged
  EXPECT_EQ(h.gesture, 12);
  EXPECT_EQ(h.tries_left, 4);
  EXPECT_EQ(h.level_open, 1);
  // Element 1 (7) gives level_id, and element 2 (3) overwrites the level_open stored by the
  // challenge.
  DispatchTreasureHuntReply(session_, "open_panel", Reply("[0,7,3,1]"));
  EXPECT_EQ(h.level_id, 7);
  EXPECT_EQ(h.level_open, 3);
}

TEST_F(CompetitionRepliesTest, TowerChallengesCountDefeatsInARow) {
  struct Case {
    const char* reply;
    int32_t defeats;
    const char8_t* line;
  } cases[] = {
      {"[0,[],0,0,0,0,0,0,0]", 1, u8"六道挑战战败"},
      {"[0,[],0,0,0,0,0,2,0]", 2, u8"六道挑战战败"},
      {"[0,[],0,0,0,0,0,1,0]", 0, u8"六道挑战胜利"},
      {"[0,[],0,0,0,0,0,0,0]", 1, u8"六道挑战战败"},
      {"[3,[],0,0,0,0,0,0,0]", 1, u8"六道挑战失败3"},
  };
  // Defeats are never reset between rows, so each row expects the count the row before left.
  // Element 7 at 0 or 2 adds a defeat (1, then 2), 1 is a win and goes back to 0, and code 3 only
  // logs, keeping 1.
  for (const Case& c : cases) {
    log_.text.clear();
    DispatchTowerReply(session_, "start_challenge", Reply(c.reply));
    EXPECT_EQ(session_.tower.defeats, c.defeats) << c.reply;
    EXPECT_NE(log_.text.find(Gbk(c.line)), std::string::npos) << c.reply;
  }
  DispatchTowerReply(session_, "get_tower_info", Reply("[1,5,24,0,2,10]"));  // one short
  EXPECT_EQ(session_.tower.layer, 0);
  // With seven elements, layer is one above element 2 (24 gives 25) and resets_left is element 4
  // (2).
  DispatchTowerReply(session_, "get_tower_info", Reply("[1,5,24,0,2,10,3]"));
  EXPECT_EQ(session_.tower.layer, 25);
  EXPECT_EQ(session_.tower.resets_left, 2);
  // A nonzero code keeps resets_left at 2 and logs the failure line.
  DispatchTowerReply(session_, "reset_layer", Reply("[1,0,0,0]"));
  EXPECT_EQ(session_.tower.resets_left, 2);
  EXPECT_NE(log_.text.find(Gbk(u8"刷新六道失败")), std::string::npos);
}

TEST_F(CompetitionRepliesTest, ASecondArenaOpenReplacesListAndCounts) {
  const std::string head = "[9,0,100,0,5,0,0,0,0,0,0,60,";
  // Fourteen elements: twelve counters, then the opponent rows and an empty group.
  DispatchSuperSportReply(
      session_, "open_super_sport",
      Reply(head + "[[1,1,0,30,\"a\",0,0],[2,2,0,31,\"b\",0,0]],[]]"));
  ASSERT_EQ(session_.arena_opponents.size(), 2u);
  // This second open must replace the two opponents, not append to them. Element 4 (3) gives the
  // challenges left, element 11 (30) the arena countdown and element 2 (120) the fame.
  DispatchSuperSportReply(session_, "open_super_sport",
                          Reply("[7,0,120,0,3,0,0,0,0,0,0,30,[[5,9,0,40,\"c\",0,0]],[]]"));
  ASSERT_EQ(session_.arena_opponents.size(), 1u);
  EXPECT_EQ(session_.arena_opponents[0].name, "c");
  EXPECT_EQ(session_.counters.arena_challenges_left, 3);
  EXPECT_EQ(session_.countdowns[CountdownSlot::arena], 30);
  EXPECT_EQ(session_.player.fame, 120);
  // Twelve elements, without the opponent group, leave the list as it was.
  DispatchSuperSportReply(session_, "open_super_sport", Reply("[7,0,120,0,3,0,0,0,0,0,0,30]"));
  EXPECT_EQ(session_.arena_opponents.size(), 1u);  // one short: nothing
}

TEST_F(CompetitionRepliesTest, ArenaAwardsStopAtTheLimitsInsteadOfWrapping) {
  struct Case {
    int32_t fame;
    int64_t coins;
    const char* reply;
    int32_t fame_after;
    int64_t coins_after;
  } cases[] = {
      {2147483600, 9223372036854775000, "[0,4,600,[[100,1000,0,[]]]]", 2147483647,
       9223372036854775807},
      {-2130706433, -9223372036854775000, "[0,4,600,[[-2130706433,-1000,0,[]]]]", -2147483648,
       std::numeric_limits<int64_t>::min()},
      {10, 10, "[0,4,600,[[-4,-3,0,[]]]]", 6, 7},
  };
  // Each row presets fame and coins, then adds elements 0 and 1 of the first award row, stopping
  // at the type's limits. 2147483600 + 100 stops at 2147483647, twice -2130706433 stops at
  // -2147483648, and 10 − 4 and 10 − 3 give 6 and 7.
  for (const Case& c : cases) {
    session_.player.fame = c.fame;
    session_.player.coins = c.coins;
    DispatchSuperSportReply(session_, "start_challenge", Reply(c.reply));
    EXPECT_EQ(session_.player.fame, c.fame_after) << c.reply;
    EXPECT_EQ(session_.player.coins, c.coins_after) << c.reply;
  }
}

}  // namespace
