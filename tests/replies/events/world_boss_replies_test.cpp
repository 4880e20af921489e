// Replies and pushes of the world boss module: the day's list and its countdown in game time,
// boss data, fights with their awards, inspire, paid revives, the pushes, the boss names and the
// status the panel shows.
#include "replies/events/world_boss_replies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/request_encoding.h"
#include "core/request_routine.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// The module name used to build the list request this test expects the open push to send.
constexpr char kModule[] = "Mod_WorldBoss_Base";

// EXPECT_TRUE is used because ASSERT cannot be used in a function that returns a value. A
// non-array is reported but still returned.
Json Reply(const std::string& text) {
  Json reply = ParseJson(text);
  EXPECT_TRUE(reply.IsArray()) << text;
  return reply;
}

// A boss entry of the list: kind, a value, state and the start in seconds after midnight.
std::string Entry(int kind, int state, int start_second) {
  // Kind goes in element 0 and the value 7 in element 1, which the clock test reads back as
  // values[0]. State goes in element 3 and the start in element 5. Entry(2, 0, 43200) gives
  // "[2,7,0,0,0,43200,0,0,0,0,0]".
  return "[" + std::to_string(kind) + ",7,0," + std::to_string(state) + ",0," +
         std::to_string(start_second) + ",0,0,0,0,0]";
}

// A game day's midnight (UTC+8) and the Unix time of a time of that day.
const int64_t kMidnight = GameDayStart(GameTimeAt(1710000000).day);
// Hours may pass 23: At(25, 0) is 01:00 on the next game day.
int64_t At(int hour, int minute) { return kMidnight + hour * 3600 + minute * 60; }

// Restores the zone of the process when it ends.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // Keeps the previous TZ only if it was set. tzset makes the C time functions read the new
    // zone.
    if (const char* old = std::getenv("TZ")) old_ = old, had_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

class WorldBossRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  WorldBossRepliesTest() {
    session_.connection.account_key = "10001";
    session_.connection.host = "game.example";
    session_.connection.link_state = "online";
    session_.connection.player_id = "812";
    // Every frame the routines send is recorded in sent_ instead of going out. The sink also sets
    // the session's wait_countdown to 0 and reports success.
    SetRequestSinkForTests([this](AccountSession& s, const Bytes& frame) {
      sent_.push_back(frame);
      s.connection.wait_countdown = 0;
      return true;
    });
  }
  ~WorldBossRepliesTest() override {
    // Both hooks are process-wide, so they are cleared before the next test.
    SetRequestSinkForTests(nullptr);
    SetComputerClockSource(nullptr);
  }

  void Dispatch(const char* action, const std::string& reply) {
    // Some handlers start routines in fibers, so the check only happens after they have all run.
    DispatchWorldBossReply(session_, action, Reply(reply));
    // Through to the end of the routines the handler started in their fibers.
    ASSERT_TRUE(WaitForFibers());
  }

  int32_t& Countdown() { return session_.countdowns[CountdownSlot::world_boss]; }
  WorldBossState& Boss() { return session_.activity.world_boss; }

  SteppingWaitClock clock_{100};
  RecordingLogBox log_;
  AccountSession session_;
  std::vector<Bytes> sent_;
};

// The list is read against game time. At 11:50 the 12:00 boss is 600 s away. At 12:10 it runs (it
// ends 1800 s after its start), so the countdown is left alone. At 12:30 it has ended and the
// 20:00 boss is 27000 s away. Once every boss has ended, the countdown becomes −1 and the boss
// fields are zeroed.
TEST_F(WorldBossRepliesTest, ListChoosesTheNextBossOfTheGameDay) {
  const std::string two = "[[" + Entry(2, 0, 12 * 3600) + "," + Entry(3, 0, 20 * 3600) + "]]";
  struct Case {
    const char* name;
    int64_t now;
    std::string list;
    int32_t countdown_before;
    int32_t countdown;
    int32_t boss_id;
    int64_t next_start;
  } cases[] = {
      {"before the first boss", At(11, 50), two, 77, 600, 2, At(12, 0)},
      {"the first boss runs", At(12, 10), two, 77, 77, 2, At(12, 0)},
      {"the first boss has ended", At(12, 30), two, 77, 27000, 3, At(20, 0)},
      {"every boss has ended", At(20, 30), two, 77, -1, 0, 0},
      {"an empty list", At(9, 0), "[[]]", 77, -1, 0, 0},
      {"equal starts: the first entry",
       At(11, 0),
       "[[" + Entry(1, 0, 12 * 3600) + "," + Entry(3, 0, 12 * 3600) + "]]",
       0,
       3600,
       1,
       At(12, 0)},
      {"a later entry with an earlier start",
       At(11, 0),
       "[[" + Entry(3, 0, 20 * 3600) + "," + Entry(1, 1, 12 * 3600) + "]]",
       0,
       3600,
       1,
       At(12, 0)},
      {"a start past midnight lies on the next day",
       At(23, 0),
       "[[" + Entry(1, 0, 86400 + 3600) + "]]",
       0,
       7200,
       1,
       At(25, 0)},
  };
  // The game's day is UTC+8 whatever the zone of this computer.
  for (const char* zone : {"UTC", "Asia/Shanghai", "America/Los_Angeles"}) {
    // The same expectations must hold in all three zones, which shows the handler does not depend
    // on the local zone.
    ScopedTimeZone tz(zone);
    for (const Case& c : cases) {
      Boss() = WorldBossState();
      session_.connection.server_time = c.now;
      Countdown() = c.countdown_before;
      Dispatch("get_world_boss_list", c.list);
      EXPECT_EQ(Countdown(), c.countdown) << zone << ": " << c.name;
      EXPECT_EQ(Boss().boss_id, c.boss_id) << zone << ": " << c.name;
      EXPECT_EQ(Boss().next_start, c.next_start) << zone << ": " << c.name;
      // A chosen boss always gets next_end = next_start + 1800 and a life of 10000.
      EXPECT_EQ(Boss().next_end, c.next_start == 0 ? 0 : c.next_start + 1800)
          << zone << ": " << c.name;
      EXPECT_EQ(Boss().hp, c.next_start == 0 ? 0 : 10000) << zone << ": " << c.name;
      if (c.countdown == -1) {
        // A countdown of −1 shows as "00:00:00".
        EXPECT_EQ(WorldBossStatusOf(session_).time_text, "00:00:00");
      }
    }
  }
  // Reading the list logs nothing for the account.
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(WorldBossRepliesTest, ListWithoutServerTimeUsesTheComputerClock) {
  // The clock returns 11:50, which is 600 s before the only boss.
  SetComputerClockSource([] { return At(11, 50); });
  session_.connection.server_time.reset();
  Dispatch("get_world_boss_list", "[[" + Entry(2, 1, 12 * 3600) + "]]");
  EXPECT_EQ(Countdown(), 600);
  EXPECT_EQ(Boss().state, 1);
  EXPECT_EQ(Boss().values[0], 7);
}

// The revive count is reset only when the chosen boss changes. At 12:20 the 12:00 boss still runs,
// so the count stays 1. At 12:40 the 20:00 boss is chosen, so it becomes 0. At 21:00 no boss is
// chosen, so 2 stays.
TEST_F(WorldBossRepliesTest, ListRestartsTheReviveCountOnlyForAnotherBoss) {
  const std::string list = "[[" + Entry(2, 1, 12 * 3600) + "," + Entry(3, 0, 20 * 3600) + "]]";
  session_.connection.server_time = At(12, 5);
  Dispatch("get_world_boss_list", list);
  Boss().revives_used = 1;
  session_.connection.server_time = At(12, 20);
  Dispatch("get_world_boss_list", list);
  EXPECT_EQ(Boss().revives_used, 1);  // the same boss
  session_.connection.server_time = At(12, 40);
  Dispatch("get_world_boss_list", list);
  EXPECT_EQ(Boss().revives_used, 0);  // the 20:00 boss
  Boss().revives_used = 2;
  session_.connection.server_time = At(21, 0);
  Dispatch("get_world_boss_list", list);  // no boss left
  EXPECT_EQ(Boss().revives_used, 2);
}

TEST_F(WorldBossRepliesTest, BossDataStoresTheBoss) {
  Countdown() = 9;
  // Id comes from element 0 and state from element 2. Elements 3 to 5 become values, element 8 the
  // life and element 9 the maximum. State 1 leaves the countdown at 9.
  Dispatch("get_world_boss_data", "[2,0,1,31,32,33,0,0,450000,900000]");
  EXPECT_EQ(Boss().boss_id, 2);
  EXPECT_EQ(Boss().state, 1);
  EXPECT_EQ(Boss().values, (std::array<int32_t, 3>{31, 32, 33}));
  EXPECT_EQ(Boss().hp, 450000);
  EXPECT_EQ(Boss().hp_max, 900000);
  EXPECT_EQ(Countdown(), 9);

  Dispatch("get_world_boss_data", "[3,0,3,0,0,0,0,0,1,2]");
  // State 3 sets the countdown to 600.
  EXPECT_EQ(Countdown(), 600);

  // Nine elements are too few, so the boss from the previous reply stays.
  Dispatch("get_world_boss_data", "[1,0,1,0,0,0,0,0,5]");  // too short
  EXPECT_EQ(Boss().boss_id, 3);
}

// The code is element 1. Codes 0, 1, 2 and 5 set the countdown to 5 and keep the state. Code 3
// sets state 2 silently, and code 4 sets state 2 and logs. Any other code logs with its number and
// keeps both the countdown and the state.
TEST_F(WorldBossRepliesTest, FightCodes) {
  const std::string awards = "[[7,[[1]],[[2]]]],[[0,1200],[1,3500],[5,9],[10,100000]]";
  struct Case {
    std::string reply;
    int32_t countdown;
    int32_t state;
    std::vector<std::u8string> logged;
  } cases[] = {
      {"[0,0,[],[],0]", 5, 1, {u8"BOSS战斗成功;"}},
      {"[0,0," + awards + ",0]",
       5,
       1,
       {u8"BOSS战斗成功;", u8"铜币+1200;经验+3500;BOSS血量-100000;"}},
      {"[0,1,[],[],0]", 5, 1, {u8"战斗失败，可能未复活"}},
      {"[0,2,[],[],0]", 5, 1, {u8"BOSS还未开始"}},
      {"[0,3,[],[],0]", 99, 2, {}},
      {"[0,4,[],[],0]", 99, 2, {u8"BOSS已经结束"}},
      {"[0,5,[],[],0]", 5, 1, {u8"BOSS冷却时间未结束"}},
      {"[0,42,[],[],0]", 99, 1, {u8"战斗异常42"}},
      {"[0,0,[],[]]", 99, 1, {}},  // too short
  };
  for (const Case& c : cases) {
    Countdown() = 99;
    // Each case starts from countdown 99 and state 1, so every change shows.
    Boss().state = 1;
    Dispatch("fight_world_boss", c.reply);
    EXPECT_EQ(Countdown(), c.countdown) << c.reply;
    EXPECT_EQ(Boss().state, c.state) << c.reply;
    std::vector<std::string> expected;
    for (const auto& line : c.logged) expected.push_back(Gbk(line));
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), expected) << c.reply;
  }
}

// The war report and the awards share one array when both have entries; a war report alone
// gives the awards a fresh empty array.
TEST_F(WorldBossRepliesTest, AwardLineTakesOnlyTwoElementEntries) {
  // Only two-element award entries count. [0,1] logs while [0,2,3] and [10] are skipped. The 7 and
  // 8 war report entries in the shared array are ignored, and a war report alone adds no award
  // line.
  struct Case {
    const char* reply;
    std::u8string award_line;
  } cases[] = {
      {"[0,0,[[7,[[1]],[[2]]],[8,[[1]],[[2]]],[0,1200],[1,3500],[2,40]],"
       "[[7,[[1]],[[2]]],[8,[[1]],[[2]]],[0,1200],[1,3500],[2,40]],0]",
       u8"铜币+1200;经验+3500;声望+40;"},
      {"[0,0,[[7,[[1]],[[2]]]],[],0]", u8""},
      {"[0,0,[],[[0,1],[0,2,3],[10]],0]", u8"铜币+1;"},
  };
  for (const Case& c : cases) {
    Dispatch("fight_world_boss", c.reply);
    std::vector<std::string> expected = {Gbk(u8"BOSS战斗成功;")};
    if (!c.award_line.empty()) expected.push_back(Gbk(c.award_line));
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), expected) << c.reply;
  }
}

// The code is element 2 and is kept in inspire_result. With fewer than three elements,
// inspire_result keeps kNoInspireReply and nothing is logged.
TEST_F(WorldBossRepliesTest, InspireLogsAndKeepsTheCode) {
  struct Case {
    const char* reply;
    int32_t result;
    std::u8string logged;
  } cases[] = {
      {"[0,0,0]", 0, u8"鼓舞成功"},          {"[0,0,1]", 1, u8"鼓舞失败"},
      {"[0,0,6]", 6, u8"元宝不足,鼓舞失败"}, {"[0,0,8]", 8, u8"阅历不足,鼓舞失败"},
      {"[0,0,9]", 9, u8"达到上限,鼓舞失败"}, {"[0,0,33]", 33, u8"鼓舞失败33"},
      {"[0,0]", kNoInspireReply, u8""},  // too short: never "鼓舞成功"
      {"[0]", kNoInspireReply, u8""},
  };
  for (const Case& c : cases) {
    Boss().inspire_result = kNoInspireReply;
    Dispatch("strengthen_combat", c.reply);
    EXPECT_EQ(Boss().inspire_result, c.result) << c.reply;
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), expected) << c.reply;
  }
}

// Code 0 clears the countdown and adds one revive (1 to 2). Other codes log and keep both. An
// empty reply does nothing.
TEST_F(WorldBossRepliesTest, PaidRevive) {
  struct Case {
    const char* reply;
    int32_t countdown;
    int32_t revives_used;
    std::u8string logged;
  } cases[] = {
      {"[0]", 0, 2, u8"复活成功"},
      {"[6]", 30, 1, u8"复活失败，元宝不足"},
      {"[1]", 30, 1, u8"复活操作失败"},
      {"[]", 30, 1, u8""},
  };
  for (const Case& c : cases) {
    Countdown() = 30;
    Boss().revives_used = 1;
    Dispatch("clear_death_cd", c.reply);
    EXPECT_EQ(Countdown(), c.countdown) << c.reply;
    EXPECT_EQ(Boss().revives_used, c.revives_used) << c.reply;
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), expected) << c.reply;
  }
}

// Every case starts from boss 2, state 1, life 700 and countdown 20. A hurt push stores its
// element 1 unless it is 1. A death cool-down applies only when element 1 equals a known, non-zero
// own id. The buff needs three elements and the close push needs four.
TEST_F(WorldBossRepliesTest, Pushes) {
  struct Case {
    const char* name;
    const char* player_id;
    const char* action;
    const char* reply;
    int32_t countdown;
    int32_t hp;
    int32_t inspire_level;
    int32_t state;
  } cases[] = {
      {"hurt stores the life", "812", "hurt_world_boss", "[3,5000,0]", 20, 5000, 0, 1},
      {"hurt with life 0", "812", "hurt_world_boss", "[3,0,0]", 20, 0, 0, 1},
      {"hurt with life 1 keeps it", "812", "hurt_world_boss", "[3,1,0]", 20, 700, 0, 1},
      {"hurt without its life", "812", "hurt_world_boss", "[3]", 20, 700, 0, 1},
      {"own death cool-down", "812", "player_death_cd", "[0,812,45]", 45, 700, 0, 1},
      {"another player's", "812", "player_death_cd", "[0,813,45]", 20, 700, 0, 1},
      {"own id unknown", "", "player_death_cd", "[0,0,45]", 20, 700, 0, 1},
      {"own id 0", "0", "player_death_cd", "[0,0,45]", 20, 700, 0, 1},
      {"death cool-down without seconds", "812", "player_death_cd", "[0,812]", 20, 700, 0, 1},
      {"reset of the cool-down", "812", "reset_death_cd", "[12]", 12, 700, 0, 1},
      {"inspire level", "812", "player_world_boss_buff", "[0,30,0]", 20, 700, 30, 1},
      {"inspire level cut short", "812", "player_world_boss_buff", "[0,30]", 20, 700, 0, 1},
      {"close", "812", "close_world_boss", "[2,\"\",0,[]]", 20, 700, 0, 2},
      {"close cut short", "812", "close_world_boss", "[2,\"\",0]", 20, 700, 0, 1},
      {"position", "812", "update_world_boss_position", "[1,2]", 20, 700, 0, 1},
      {"defeat records", "812", "get_defeat_record_list", "[0,[]]", 20, 700, 0, 1},
      {"an action in other case", "812", "Hurt_world_boss", "[3,5000,0]", 20, 700, 0, 1},
  };
  // The own id changes per case, which lets the death cool-down cases compare element 1 with it.
  for (const Case& c : cases) {
    session_.connection.player_id = c.player_id;
    Boss() = WorldBossState();
    Boss().boss_id = 2;
    Boss().state = 1;
    Boss().hp = 700;
    Countdown() = 20;
    Dispatch(c.action, c.reply);
    EXPECT_EQ(Countdown(), c.countdown) << c.name;
    EXPECT_EQ(Boss().hp, c.hp) << c.name;
    EXPECT_EQ(Boss().inspire_level, c.inspire_level) << c.name;
    EXPECT_EQ(Boss().state, c.state) << c.name;
  }
  // Of all the pushes, only the complete close push logs.
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), std::vector<std::string>{Gbk(u8"BOSS挑战结束")});
}

TEST_F(WorldBossRepliesTest, DefeatLogsWhoDefeatedTheBoss) {
  Json reply = Reply("[3,\"\",0,0,\"\",2000000,[]]");
  // Names 1 and 4 are put in as strings made by Gbk, not through ParseJson. The handler is then
  // called directly rather than through Dispatch.
  json_object_array_put_idx(reply.get(), 1, json_object_new_string(Gbk(u8"刀疤兔").c_str()));
  json_object_array_put_idx(reply.get(), 4, json_object_new_string(Gbk(u8"小仙").c_str()));
  DispatchWorldBossReply(session_, "defeat_world_boss", reply);
  // Id comes from element 0 and the maximum life from element 5. The logged line names the player
  // in element 4, then the boss in element 1.
  EXPECT_EQ(Boss().boss_id, 3);
  EXPECT_EQ(Boss().hp_max, 2000000);
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), std::vector<std::string>{Gbk(u8"小仙击杀了刀疤兔")});

  // Six elements are too few: the boss stays 3 and nothing is logged.
  Dispatch("defeat_world_boss", "[1,\"a\",0,0,\"b\",5]");  // too short
  EXPECT_EQ(Boss().boss_id, 3);
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(WorldBossRepliesTest, OpenPushNeedsThreeElements) {
  // Two elements are too few: no boss is stored, no request is sent and nothing is logged.
  Dispatch("open_world_boss", "[2,\"\"]");
  EXPECT_EQ(Boss().boss_id, 0);
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

// An account that is not listed as running is not played: the push logs, stores the boss and
// asks for the list only.
TEST_F(WorldBossRepliesTest, OpenPushOfAnUnlistedAccountOnlyAsksForTheList) {
  // The push stores kind 3 and state 1 and sets the countdown from 40 to 0. It logs the name of
  // kind 3.
  Countdown() = 40;
  Dispatch("open_world_boss", "[3,\"\",1]");
  EXPECT_EQ(Boss().boss_id, 3);
  EXPECT_EQ(Boss().state, 1);
  EXPECT_EQ(Countdown(), 0);
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"),
            std::vector<std::string>{Gbk(u8"BOSS[刀疤兔]挑战开始")});
  // The expected frame is built the same way as the handler's request, with the single argument 0.
  const Bytes list = BuildRequestFromValues(kModule, "get_world_boss_list", RequestArgs({0})).frame;
  EXPECT_EQ(sent_, std::vector<Bytes>{list});
}

TEST_F(WorldBossRepliesTest, BossNames) {
  struct Case {
    int32_t kind;
    std::u8string name;
  } cases[] = {{-1, u8"--"},    {0, u8"--"},     {1, u8"擎天木"},
               {2, u8"赤炎兽"}, {3, u8"刀疤兔"}, {4, u8"--"}};
  // Only kinds 1 to 3 have names; −1, 0 and 4 give "--".
  for (const Case& c : cases) EXPECT_EQ(GetWorldBossName(c.kind), Gbk(c.name)) << c.kind;
}

// The countdown in seconds is shown as hours, minutes and seconds: 3661 is 01:01:01, and −1 is
// 00:00:00. The caption is life over maximum, and the picture is 12 in each case. The case with a
// maximum of 0 is the only one that draws no bar.
TEST_F(WorldBossRepliesTest, StatusShowsTheCountdownAndTheLife) {
  struct Case {
    int32_t countdown;
    int32_t hp;
    int32_t hp_max;
    const char* time_text;
    const char* caption;
    bool draws_bar;
  } cases[] = {
      {3661, 450000, 900000, "01:01:01", "450000/900000", true},
      {-1, 450000, 900000, "00:00:00", "450000/900000", true},
      {600, 10000, 0, "00:10:00", "10000/0", false},
  };
  for (const Case& c : cases) {
    Countdown() = c.countdown;
    Boss().hp = c.hp;
    Boss().hp_max = c.hp_max;
    const WorldBossStatusView view = WorldBossStatusOf(session_);
    EXPECT_EQ(view.time_text, c.time_text) << c.countdown;
    EXPECT_EQ(view.value, c.hp);
    EXPECT_EQ(view.maximum, c.hp_max);
    EXPECT_EQ(view.caption, c.caption);
    EXPECT_EQ(view.picture, 12);
    EXPECT_EQ(view.DrawsBar(), c.draws_bar) << c.countdown;
  }
}

}  // namespace
