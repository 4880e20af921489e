// Replies of the heroes-war module on a listed session, with a request sink in place of the
// game link: morale, windows, joins, the notices and round reports naming the account, the war
// result and the label text.
#include "replies/events/heroes_war_replies.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/fiber.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// The server time given to the session in SetUp; the windows and countdowns below are offsets from
// it.
constexpr int64_t kNow = 1700000000;

// A reply written as UTF-8 JSON, its texts made GBK as the decoder hands them over.
Json Reply(std::u8string_view utf8) {
  // The literal is UTF-8, so its bytes are parsed as they are and each text is then converted to
  // GBK with Utf8ToText, matching the nickname, which is set in GBK.
  Json parsed =
      ParseJson(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
  EXPECT_TRUE(parsed.IsArray()) << std::string(reinterpret_cast<const char*>(utf8.data()));
  return MapJsonTexts(parsed.get(), Utf8ToText);
}

// The GBK form of a UTF-8 literal, the encoding in which the session's texts and the compared log
// messages are held.
std::string Text(std::u8string_view utf8) { return Gbk(utf8); }

class HeroesWarRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  // The session is added to the cleared global list and shared from it, row n being 1-based. The
  // row is set running with auto_heroes_war on, because the passes below check both.
  void SetUp() override {
    ReleaseAllSessions();
    AccountSession login;
    login.connection.account_key = "10001";
    login.connection.host = "127.0.0.1";
    const int32_t n = AddSession(login);
    session_ = g_sessions[static_cast<size_t>(n - 1)];
    SetRowState(n, kRunStateRunning);
    session_->connection.link_state = "on";
    session_->connection.player_id = "812";
    session_->connection.server_time = kNow;
    session_->player.nickname = Text(u8"仙人");
    session_->settings.auto_heroes_war = 1;
    // Every request is "answered" at once with nothing; its name (and a cool-down query's
    // activity) is recorded.
    SetRequestSinkForTests([this](AccountSession& s, const Bytes& frame) {
      // Byte 4 of the frame names the module and byte 5 the action. For the cool-down query, the
      // frame's last byte is appended, as in 'get_player_war_cd_time[23]'.
      const std::string module = LookupModuleName(static_cast<unsigned char>(frame[4]));
      std::string name = LookupActionName(module, static_cast<unsigned char>(frame[5])).name;
      if (name == "get_player_war_cd_time")
        name += "[" + std::to_string(static_cast<unsigned char>(frame.back())) + "]";
      sent_.push_back(name);
      // Clearing wait_countdown ends the request's wait at once.
      s.connection.wait_countdown = 0;
      return true;
    });
  }
  // Removes the sink and the clock override and releases the sessions, so no test sees another's
  // state.
  void TearDown() override {
    SetRequestSinkForTests(nullptr);
    SetComputerClockSource(nullptr);
    ReleaseAllSessions();
  }

  // Through to the end of the routines the handler started in their fibers.
  void Dispatch(const char* action, std::u8string_view reply) {
    // The handler may start routines in fibers. Waiting up to 10000 for none to be alive makes
    // every request and log line of this reply visible before the checks run.
    DispatchHeroesWarReply(*session_, action, Reply(reply));
    ASSERT_TRUE(WaitPumpingUntil([] { return LiveFiberCount() == 0; }, 10000));
  }

  // The messages logged since the last call, without time stamps and key.
  std::vector<std::string> TakeSent() { return std::exchange(sent_, {}); }

  // Shorthands for the war state and the heroes-war countdown slot, both of which the handlers
  // write.
  HeroesWarState& war() { return session_->activity.heroes_war; }
  int32_t& countdown() { return session_->countdowns[CountdownSlot::heroes_war]; }

  SteppingWaitClock clock_{100};
  RecordingLogBox log_;
  std::shared_ptr<AccountSession> session_;
  std::vector<std::string> sent_;
};

// Converts UTF-8 lines into GBK for comparison with the logged messages.
std::vector<std::string> Lines(std::initializer_list<std::u8string_view> utf8) {
  std::vector<std::string> out;
  for (std::u8string_view line : utf8) out.push_back(Gbk(line));
  return out;
}

TEST_F(HeroesWarRepliesTest, BuyBuffKeepsLevelCodeAndLogs) {
  struct Case {
    const char8_t* reply;
    int32_t level;
    int32_t code;
    const char8_t* logged;  // nullptr: nothing
  } cases[] = {
      {u8"[5,10,20]", 20, 5, u8"鼓舞战力+10"},
      {u8"[5,0,30]", 30, 5, u8"鼓舞战力失败"},
      {u8"[19,0,0]", 7, 19, u8"鼓舞战力失败,阅历不足"},
      {u8"[18,0,0]", 7, 18, u8"鼓舞战力失败,元宝不足"},
      {u8"[20,0,0]", 100, 20, u8"鼓舞战力失败,战力已满"},
      {u8"[3,0,0]", 7, 3, u8"鼓舞战力失败,ERR:3"},
      {u8"[5,10]", 7, -1, nullptr},  // too short
  };
  // Each row starts with level 7 and code -1. Every full reply keeps element 0 as the code. Code 5
  // with a gain in element 1 logs the gain and stores element 2 as the level; code 5 without a
  // gain stores the level but logs failure. Codes 19 and 18 keep 7, code 20 sets 100, and other
  // codes log ERR with the number. Two elements change nothing.
  for (const Case& c : cases) {
    war().buff_level = 7;
    war().last_buy_code = -1;
    Dispatch("buy_buff", c.reply);
    const std::string name(reinterpret_cast<const char*>(c.reply));
    EXPECT_EQ(war().buff_level, c.level) << name;
    EXPECT_EQ(war().last_buy_code, c.code) << name;
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), c.logged ? Lines({c.logged}) : Lines({})) << name;
  }
}

TEST_F(HeroesWarRepliesTest, OpenTimeChoosesTheEarliestWindowNotEnded) {
  const std::string now = std::to_string(kNow);
  auto at = [&](int64_t offset) { return std::to_string(kNow + offset); };
  struct Case {
    const char* name;
    std::string windows;
    int64_t start;
    int64_t end;
    int32_t countdown;
  } cases[] = {
      {"all ended", "[" + at(-9000) + "," + at(-100) + "],[" + at(-50) + "," + now + "]", 0, 0,
       -1},
      {"none", "", 0, 0, -1},
      {"the nearer of two ahead",
       "[" + at(1000) + "," + at(2000) + "],[" + at(500) + "," + at(900) + "]", kNow + 500,
       kNow + 900, 500},
      {"equal starts keep the first",
       "[" + at(500) + "," + at(600) + "],[" + at(500) + "," + at(900) + "]", kNow + 500,
       kNow + 600, 500},
      {"a running window keeps the countdown",
       "[" + at(-60) + "," + at(600) + "],[" + at(500) + "," + at(900) + "]", kNow - 60,
       kNow + 600, 77},
  };
  // Among windows whose end lies after now, the earliest start wins, and the first one wins a tie;
  // an end equal to now counts as ended. A window ahead sets the countdown to start − now (500),
  // no window sets -1 and zeros, and a window already running leaves the countdown at 77.
  for (const Case& c : cases) {
    war().window_start = war().window_end = 123;
    countdown() = 77;
    const std::string reply = "[0,[" + c.windows + "]]";
    Dispatch("get_heroes_open_time", std::u8string(reply.begin(), reply.end()));
    EXPECT_EQ(war().window_start, c.start) << c.name;
    EXPECT_EQ(war().window_end, c.end) << c.name;
    EXPECT_EQ(countdown(), c.countdown) << c.name;
  }

  // Too short: nothing changes.
  Dispatch("get_heroes_open_time", u8"[0]");
  EXPECT_EQ(countdown(), 77);
}

// Before the first server time the window is judged by this computer's clock, not by 0.
TEST_F(HeroesWarRepliesTest, OpenTimeWithoutServerClockUsesTheComputerClock) {
  // With server_time empty, the computer clock, fixed to kNow here, decides. The first window
  // ended 10 s before, so the one 300 s ahead is chosen and counted down from 300.
  session_->connection.server_time.reset();
  SetComputerClockSource([] { return kNow; });
  const std::string reply = "[0,[[" + std::to_string(kNow - 3000) + "," +
                            std::to_string(kNow - 10) + "],[" + std::to_string(kNow + 300) + "," +
                            std::to_string(kNow + 900) + "]]]";
  Dispatch("get_heroes_open_time", std::u8string(reply.begin(), reply.end()));
  EXPECT_EQ(war().window_start, kNow + 300);
  EXPECT_EQ(countdown(), 300);
}

// Who a join notice or a round report names: the own id, or exactly the nickname.
struct NamingCase {
  const char* name;
  const char* player_id;
  const char8_t* nickname;
  // The player entries of a join notice (its element 1) and the rows of a report.
  const char8_t* notice_players;
  const char8_t* report_rows;
  // Whether the case expects the account to be named.
  bool names;
};

// Shared by the join-notice and round-report tests so both apply one rule. The own id on either
// side counts, as does a name equal to the nickname; a name merely containing it, or the id alone
// in a one-number entry, does not.
const NamingCase kNamingCases[] = {
    {"own id", "812", u8"仙人", u8"[[812,\"X\",0,0,0,0]]",
     u8"[[812,7,\"X\",\"B\",0,0,0,0,0,0,0,0,0]]", true},
    {"own id as the other player", "812", u8"仙人", u8"[[7,\"B\",0,0,0,0],[812,\"X\",0,0,0,0]]",
     u8"[[7,812,\"B\",\"X\",0,0,0,0,0,0,0,0,0]]", true},
    {"exactly the nickname", "", u8"仙人", u8"[[5,\"仙人\",0,0,0,0]]",
     u8"[[5,7,\"B\",\"仙人\",0,0,0,0,0,0,0,0,0]]", true},
    {"a longer name holding it", "812", u8"仙人", u8"[[5,\"仙人甲\",0,0,0,0]]",
     u8"[[5,7,\"仙人甲\",\"B\",0,0,0,0,0,0,0,0,0]]", false},
    {"a one-number entry with the own id", "812", u8"仙人", u8"[[5,\"B\",0,0,0,0],[812]]",
     u8"[[5,7,\"B\",\"C\",0,0,0,0,0,0,0,0,0]]", false},
    {"nobody: no id, empty nickname", "", u8"", u8"[[0,\"\",0,0,0,0]]",
     u8"[[0,7,\"\",\"B\",0,0,0,0,0,0,0,0,0]]", false},
    {"an empty group", "812", u8"仙人", u8"[]", u8"[]", false},
};

TEST_F(HeroesWarRepliesTest, JoinNoticeNamesOnlyTheAccount) {
  // Notice code 8 carries the players in element 1. A notice naming the account sets joined to 1
  // and logs one line; any other leaves joined at 0 and logs nothing.
  for (const NamingCase& c : kNamingCases) {
    session_->connection.player_id = c.player_id;
    session_->player.nickname = Gbk(c.nickname);
    war().joined = 0;
    // The one-number groups after the player group share its array.
    const std::u8string players(c.notice_players);
    Dispatch("notify", u8"[8," + players + u8"," + players + u8",[],[]]");
    EXPECT_EQ(war().joined, c.names ? 1 : 0) << c.name;
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), c.names ? Lines({u8"成功加入群英战"}) : Lines({}))
        << c.name;
  }
}

TEST_F(HeroesWarRepliesTest, RoundReportNamesOnlyTheAccount) {
  // The pass after a report would send requests; it is held off here to see the report alone.
  FeatureGuard running_pass(*session_, "heroes_war");
  // joined starts at 1. A report naming the account clears it and logs one line, and the held pass
  // keeps any request from going out.
  for (const NamingCase& c : kNamingCases) {
    session_->connection.player_id = c.player_id;
    session_->player.nickname = Gbk(c.nickname);
    war().joined = 1;
    Dispatch("notify_report", u8"[" + std::u8string(c.report_rows) + u8"]");
    EXPECT_EQ(war().joined, c.names ? 0 : 1) << c.name;
    EXPECT_EQ(log_.TakeMessagesOf("[10001]").size(), c.names ? 1u : 0u) << c.name;
  }
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(HeroesWarRepliesTest, RoundReportLogsWinLossAndBye) {
  struct Case {
    const char* name;
    const char* player_id;
    const char8_t* row;
    const char8_t* logged;
    int32_t joined;
  } cases[] = {
      {"win", "812", u8"[812,7,\"仙人\",\"B\",0,0,0,0,0,0,0,0,0]", u8"你战胜B;", 0},
      {"loss", "812", u8"[7,812,\"B\",\"仙人\",0,0,0,0,0,0,0,0,0]", u8"B战胜你;", 0},
      {"bye", "812", u8"[812,0,\"仙人\",\"\",0,0,0,0,300,0,0,0,0]", u8"仙人轮空,获得铜币300", 1},
      {"win by nickname, id unknown", "", u8"[5,7,\"仙人\",\"B\",0,0,0,0,0,0,0,0,0]",
       u8"你战胜B;", 0},
      {"loss by nickname, id unknown", "", u8"[7,5,\"B\",\"仙人\",0,0,0,0,0,0,0,0,0]",
       u8"B战胜你;", 0},
  };
  FeatureGuard running_pass(*session_, "heroes_war");
  // Win and loss are told by which side the account is on, by id or, with no id, by nickname. A
  // bye, with 0 as the other id, logs the coins of element 8 (300) and keeps joined at 1, while a
  // played round clears it.
  for (const Case& c : cases) {
    session_->connection.player_id = c.player_id;
    war().joined = 1;
    Dispatch("notify_report", u8"[[" + std::u8string(c.row) + u8"]]");
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Lines({c.logged})) << c.name;
    EXPECT_EQ(war().joined, c.joined) << c.name;
  }
}

// The pass a report starts: on a running row with the setting on, and only after a row of the
// account; never beside a pass that runs already.
TEST_F(HeroesWarRepliesTest, RoundReportStartsAPassOnlyForItsRunningAccount) {
  const char8_t* own_row = u8"[[[812,7,\"仙人\",\"B\",0,0,0,0,0,0,0,0,0]]]";
  const char8_t* other_row = u8"[[[5,7,\"C\",\"B\",0,0,0,0,0,0,0,0,0]]]";
  struct Case {
    const char* name;
    const char8_t* report;
    const char* row_state;
    int32_t setting;
    bool pass_running;
    bool passes;
  } cases[] = {
      {"own row", own_row, kRunStateRunning, 1, false, true},
      {"another's row", other_row, kRunStateRunning, 1, false, false},
      {"stopped account", own_row, kRunStateStopped, 1, false, false},
      {"hosted account", own_row, kRunStateHosted, 1, false, false},
      {"setting off", own_row, kRunStateRunning, 0, false, false},
      {"inside a running pass", own_row, kRunStateRunning, 1, true, false},
  };
  // The pass queries the cool-down for activity 23 and then joins. It runs only for the row-1
  // account set running, with the setting on and no pass already held.
  const std::vector<std::string> pass = {"get_player_war_cd_time[23]", "join_heroes_war"};
  for (const Case& c : cases) {
    SetRowState(1, c.row_state);
    session_->settings.auto_heroes_war = c.setting;
    // An opened battlefield in a window running from 10 s ago to 600 s ahead, with the countdown
    // at 0, so that only each case's own condition can stop the pass.
    war().opened = 1;
    war().window_start = kNow - 10;
    war().window_end = kNow + 600;
    countdown() = 0;
    {
      // The guard lives only for the dispatch, so the next row starts with no pass running.
      std::optional<FeatureGuard> running;
      if (c.pass_running) running.emplace(*session_, "heroes_war");
      Dispatch("notify_report", c.report);
    }
    EXPECT_EQ(TakeSent(), c.passes ? pass : std::vector<std::string>{}) << c.name;
    // Drains the report's log lines so they do not carry into the next row.
    log_.TakeMessagesOf("[10001]");
  }
}

TEST_F(HeroesWarRepliesTest, CanJoinNoticeJoinsOnlyARunningAccountWithTheSetting) {
  struct Case {
    const char* row_state;
    int32_t setting;
    bool joins;
  } cases[] = {
      {kRunStateRunning, 1, true},
      {kRunStateStopped, 1, false},
      {kRunStatePaused, 1, false},
      {kRunStateRunning, 0, false},
  };
  // Notice 14 clears joined in every case, but only a running row with the setting on sends the
  // join; a paused row counts as not running.
  for (const Case& c : cases) {
    SetRowState(1, c.row_state);
    session_->settings.auto_heroes_war = c.setting;
    war().joined = 1;
    Dispatch("notify", u8"[14,[],[],[],[]]");
    EXPECT_EQ(war().joined, 0) << c.row_state << c.setting;
    EXPECT_EQ(TakeSent(), c.joins ? std::vector<std::string>{"join_heroes_war"}
                                  : std::vector<std::string>{})
        << c.row_state << c.setting;
  }
}

TEST_F(HeroesWarRepliesTest, WarResultLogsTheOutcomeThenFinishesAndAsksTheCoolDown) {
  struct Case {
    const char8_t* reply;
    const char8_t* logged;
  } cases[] = {
      {u8"[[],2,500,0,0,0,0,0,0]", u8"群英战胜利,声望+2,铜钱+500"},
      {u8"[[],1,500,0,0,0,0,0,0]", u8"群英战战败,声望+1,铜钱+500"},
      {u8"[[],0,500,0,0,0,0,0,0]", u8"群英战挑战结果异常"},
  };
  const std::vector<std::string> follow_up = {"finish_war", "get_player_war_cd_time[23]"};
  // Element 1 is the outcome (2 a win, 1 a loss, 0 unexpected) and element 2 the coins. Each full
  // reply clears joined, then sends finish_war and the cool-down query for activity 23, which is
  // also stored as war_activity.
  for (const Case& c : cases) {
    war().joined = 1;
    Dispatch("get_war_result", c.reply);
    EXPECT_EQ(war().joined, 0);
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Lines({c.logged}));
    EXPECT_EQ(TakeSent(), follow_up);
    EXPECT_EQ(session_->activity.war_activity, 23);
  }

  // Without the coins element: nothing at all.
  war().joined = 1;
  // Two elements, without the coins: joined stays 1, and nothing is logged or sent.
  Dispatch("get_war_result", u8"[[],2]");
  EXPECT_EQ(war().joined, 1);
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(HeroesWarRepliesTest, StartWarFetchesTheResultAndAsksTheCoolDown) {
  war().joined = 1;
  // Notice 13 logs, fetches the result, asks for the cool-down and clears joined.
  Dispatch("notify", u8"[13,[],[],[],[]]");
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Lines({u8"查看群英战战斗结果"}));
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{"get_war_result", "get_player_war_cd_time[23]"}));
  EXPECT_EQ(war().joined, 0);
}

TEST_F(HeroesWarRepliesTest, OtherNoticesOnlyLogOrNothing) {
  struct Case {
    const char8_t* reply;
    const char8_t* logged;
  } cases[] = {
      {u8"[7,[],[],[],[]]", u8"群英战结束了"}, {u8"[9,[],[],[],[]]", nullptr},
      {u8"[10,[],[],[],[]]", nullptr},         {u8"[15,[],[],[],[]]", nullptr},
      {u8"[99,[],[],[],[]]", nullptr},         {u8"[7]", nullptr},  // too short
  };
  // Only code 7 logs. Codes 9, 10, 15 and 99 and a one-element reply log nothing, and none of them
  // touch joined or send anything.
  for (const Case& c : cases) {
    war().joined = 1;
    Dispatch("notify", c.reply);
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), c.logged ? Lines({c.logged}) : Lines({}));
    EXPECT_EQ(war().joined, 1);
  }
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(HeroesWarRepliesTest, JoinAndBattlefieldReplies) {
  // Code 5 joins and logs the success.
  Dispatch("join_heroes_war", u8"[5]");
  EXPECT_EQ(war().joined, 1);
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Lines({u8"参加群英战战斗成功"}));

  // A refused join enters the battlefield anew on the next pass, a few seconds on.
  war().opened = 1;
  // Code 3 is logged with its number after the failure text.
  Dispatch("join_heroes_war", u8"[3]");
  EXPECT_EQ(war().joined, 0);
  EXPECT_EQ(war().opened, 0);
  EXPECT_EQ(countdown(), 5);
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Lines({u8"参加群英战战斗失败3"}));

  // open_heroes_war needs ten elements. Element 0 at 1 sets opened and logs success; 0 clears it
  // and logs failure.
  Dispatch("open_heroes_war", u8"[1,0,0,0,0,0,0,0,0,0]");
  EXPECT_EQ(war().opened, 1);
  Dispatch("open_heroes_war", u8"[0,0,0,0,0,0,0,0,0]");  // too short
  EXPECT_EQ(war().opened, 1);
  Dispatch("open_heroes_war", u8"[0,0,0,0,0,0,0,0,0,0]");
  EXPECT_EQ(war().opened, 0);
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Lines({u8"进入群英战场成功", u8"进入群英战场失败"}));

  // Element 0 sets the buff level. Exit and finish each log one line, and robot status 22 and 23
  // one line each, while the one-element status reply and get_war_mode log nothing.
  Dispatch("get_buff", u8"[40]");
  EXPECT_EQ(war().buff_level, 40);
  Dispatch("exit_heroes_war", u8"[]");
  Dispatch("finish_war", u8"[]");
  Dispatch("get_robot_status", u8"[22,0,0]");
  Dispatch("get_robot_status", u8"[23,0,0]");
  Dispatch("get_robot_status", u8"[22]");    // too short
  Dispatch("get_war_mode", u8"[1]");         // ignored
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"),
            Lines({u8"退出群英战", u8"群英战战斗结束", u8"群英战开启", u8"群英战未开启"}));
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(HeroesWarRepliesTest, TimeLabelShowsTheCountdown) {
  countdown() = 3725;
  // 3725 s is 1 h, 2 min and 5 s, giving '01:02:05'; the negative countdown below shows zeros.
  EXPECT_EQ(HeroesWarTimeText(*session_), "01:02:05");
  countdown() = -1;
  EXPECT_EQ(HeroesWarTimeText(*session_), "00:00:00");
}

}  // namespace
