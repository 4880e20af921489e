// The ticks of the execute, second and pulse timers on listed sessions, with a request sink in
// place of the game links.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/main_timers.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/fiber.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

class SchedulingTimersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  void SetUp() override { ReleaseAllSessions(); }
  void TearDown() override {
    SetRequestSinkForTests(nullptr);
    g_automation_hooks = {};
    g_main_timer_ticks = {};
    WaitPumping(0);  // a posted cycle runs now, with no tick
    ReleaseAllSessions();
  }

  std::shared_ptr<AccountSession> List(const std::string& key, const char* link_state = "online") {
    AccountSession login;
    login.connection.account_key = key;
    login.connection.host = "127.0.0.1";
    const int32_t n = AddSession(login);
    auto s = g_sessions[static_cast<size_t>(n - 1)];
    s->connection.link_state = link_state;
    s->connection.player_id = "1";
    return s;
  }

  RecordingLogBox log_;
};

TEST_F(SchedulingTimersTest, SecondTickCountsEveryClock) {
  auto s = List("a");
  Countdowns& d = s->countdowns;
  s->connection.server_time = 1000;
  s->connection.wait_countdown = 2;
  d[CountdownSlot::watchdog] = 1;
  d[CountdownSlot::world_boss] = 5;
  d[CountdownSlot::arena] = 0;
  d[CountdownSlot::tower_war] = -1;
  d[CountdownSlot::mission_war] = 7;
  s->farmlands = {FarmlandEntry{}, FarmlandEntry{}};
  s->farmlands[0].seconds_left = 1;
  s->farmlands[1].seconds_left = 0;
  OnSecondTimer();
  OnSecondTimer();
  OnSecondTimer();
  EXPECT_EQ(s->connection.server_time, 1003);
  EXPECT_EQ(s->connection.wait_countdown, 0);
  EXPECT_EQ(d[CountdownSlot::watchdog], 4);
  EXPECT_EQ(d[CountdownSlot::world_boss], 2);
  EXPECT_EQ(d[CountdownSlot::arena], 0);
  EXPECT_EQ(d[CountdownSlot::tower_war], -1);
  EXPECT_EQ(d[CountdownSlot::mission_war], 7);
  EXPECT_EQ(s->farmlands[0].seconds_left, 0);
  EXPECT_EQ(s->farmlands[1].seconds_left, 0);

  d[CountdownSlot::watchdog] = 0;  // no keep-alive outstanding
  OnSecondTimer();
  EXPECT_EQ(d[CountdownSlot::watchdog], 0);
}

TEST_F(SchedulingTimersTest, PausedRowsStartWhenTheirCountdownRunsOut) {
  int cycles = 0;
  g_main_timer_ticks.cycle = [&] { ++cycles; };
  // Narrow literals are GBK in the program, as the rows hold them.
  struct Case {
    const char* state;
    const char* time;
    const char* state_after;
    const char* time_after;
  } cases[] = {
      {"暂停运行", "180", "暂停运行", "179"},
      {"暂停运行", "1", "暂停运行", "0"},
      {"暂停运行", "0", "正常运行", ""},
      {"暂停运行", "", "正常运行", ""},
      {"暂停运行", "abc", "正常运行", ""},
      {"停止工作", "0", "停止工作", "0"},
      {"连接断开", "", "连接断开", ""},
  };
  std::vector<std::shared_ptr<AccountSession>> sessions;
  for (const Case& c : cases) {
    sessions.push_back(List(std::to_string(sessions.size()), "off"));
    const int32_t n = static_cast<int32_t>(sessions.size());
    SetRowState(n, c.state);
    SetRowTime(n, c.time);
  }
  OnSecondTimer();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const int32_t n = static_cast<int32_t>(i) + 1;
    EXPECT_EQ(RowState(n), c.state_after) << i;
    EXPECT_EQ(RowTime(n), c.time_after) << i;
    const bool started = std::string(c.state) != c.state_after;
    EXPECT_EQ(sessions[i]->connection.link_state, started ? "on" : "off") << i;
  }
  // The cycle never runs inside the tick; the three rows that started ask for one pass.
  EXPECT_EQ(cycles, 0);
  WaitPumping(0);
  EXPECT_EQ(cycles, 1);
}

TEST_F(SchedulingTimersTest, NewRowStartsOnThe181stTick) {
  List("a", "step3");
  ASSERT_EQ(RowState(1), Gbk(u8"暂停运行"));
  ASSERT_EQ(RowTime(1), "180");
  for (int i = 0; i < 180; ++i) OnSecondTimer();
  EXPECT_EQ(RowState(1), Gbk(u8"暂停运行"));
  EXPECT_EQ(RowTime(1), "0");
  OnSecondTimer();
  EXPECT_EQ(RowState(1), Gbk(u8"正常运行"));
}

TEST_F(SchedulingTimersTest, ExecuteTickStartsTheTimedActivitiesOfRunningRows) {
  std::vector<std::string> calls;
  auto record = [&](const char* what) {
    return [&calls, what](AccountSession& s) { calls.push_back(s.connection.account_key + what); };
  };
  g_automation_hooks.world_boss = record(".boss");
  g_automation_hooks.multiple_mission = record(".team");
  g_automation_hooks.heroes_war = record(".war");
  auto all_on = [](AccountSession& s) {
    s.settings.world_boss_enabled[2] = 1;
    s.settings.auto_multiple_mission = 1;
    s.settings.auto_heroes_war = 1;
  };
  auto a = List("a");
  auto b = List("b");
  auto c = List("c");
  auto d = List("d");
  all_on(*a);
  all_on(*b);
  all_on(*c);
  b->countdowns[CountdownSlot::world_boss] = 3;
  b->countdowns[CountdownSlot::heroes_war] = -1;  // no time known: not 0
  c->settings.auto_multiple_mission = 0;
  for (int32_t n : {1, 2, 3, 4}) SetRowState(n, kRunStateRunning);
  all_on(*d);
  SetRowState(4, kRunStateStopped);
  OnExecuteTimer();
  EXPECT_EQ(calls, (std::vector<std::string>{"a.boss", "a.team", "a.war", "b.team", "c.boss",
                                             "c.war"}));
}

// A running account whose keep-alive went unanswered is reconnected and ends the tick; its page
// cannot be fetched here, so the reconnect fails: its watchdog no longer stands at 30, and it is
// left as a closed link is, "连接断开" without a socket, for the automation pass to reconnect.
TEST_F(SchedulingTimersTest, ExecuteTickReconnectsAnUnansweredAccountAndStops) {
  SteppingWaitClock clock(50);
  std::vector<std::string> calls;
  g_automation_hooks.heroes_war = [&](AccountSession& s) {
    calls.push_back(s.connection.account_key);
  };
  auto a = List("a");
  auto b = List("b");
  auto c = List("c");
  for (auto& s : {a, b, c}) s->settings.auto_heroes_war = 1;
  for (int32_t n : {1, 2, 3}) SetRowState(n, kRunStateRunning);
  b->countdowns[CountdownSlot::watchdog] = 30;
  OnExecuteTimer();  // starts b's reconnect in a fiber of its own and stops there
  EXPECT_EQ(calls, std::vector<std::string>{"a"});
  const std::string failed = "[b]->" + Gbk(u8"重新连接失败！");
  EXPECT_TRUE(WaitPumpingUntil([&] { return log_.text.find(failed) != std::string::npos; },
                               60000))
      << log_.text;
  EXPECT_EQ(b->countdowns[CountdownSlot::watchdog], 0);
  EXPECT_EQ(RowState(2), Gbk(u8"连接断开"));
  EXPECT_EQ(b->connection.link_state, "offline");
  EXPECT_EQ(b->connection.socket, nullptr);
  calls.clear();
  OnExecuteTimer();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
}

TEST_F(SchedulingTimersTest, PulseSendsTheKeepAliveWhereALinkCanTakeIt) {
  SteppingWaitClock clock(50);
  auto open = List("open");
  auto opening = List("opening", "step2");
  opening->connection.opening = true;
  auto logging_in = List("logging in", "step3");
  logging_in->connection.player_id.clear();
  logging_in->connection.opening = true;
  auto replaced = List("replaced");
  replaced->connection.reconnecting = true;
  auto closed = List("closed", "offline");
  // Links that stopped half-way open: no request goes out on them, but the watchdog is armed,
  // so a running account among them is reconnected.
  auto stuck = List("stuck", "step2");
  auto stuck_login = List("stuck login", "step3");
  stuck_login->connection.player_id.clear();
  std::vector<std::string> sent;
  SetRequestSinkForTests([&](AccountSession& s, const Bytes&) {
    sent.push_back(s.connection.account_key);
    s.connection.wait_countdown = 0;  // the reply
    OnPulseTimer();  // falls due while this tick waits: does nothing
    return s.connection.link_state != "offline";
  });
  OnPulseTimer();
  EXPECT_EQ(sent, (std::vector<std::string>{"open", "closed"}));
  EXPECT_EQ(open->countdowns[CountdownSlot::watchdog], 1);
  EXPECT_EQ(closed->countdowns[CountdownSlot::watchdog], 1);  // counts up to the reconnect
  for (const auto& s : {stuck, stuck_login})
    EXPECT_EQ(s->countdowns[CountdownSlot::watchdog], 1) << s->connection.account_key;
  for (const auto& s : {opening, logging_in, replaced})
    EXPECT_EQ(s->countdowns[CountdownSlot::watchdog], 0) << s->connection.account_key;
}

// Every keep-alive leaves with the tick, whatever the first ones do meanwhile: "b"'s send
// removes "a" and "d", whose waits then end as gone, and the list keeps the other two.
TEST_F(SchedulingTimersTest, PulseGoesOnWithTheSessionsLeftAfterARemoval) {
  SteppingWaitClock clock(50);
  for (const char* key : {"a", "b", "c", "d"}) List(key);
  std::vector<std::string> sent;
  SetRequestSinkForTests([&](AccountSession& s, const Bytes&) {
    sent.push_back(s.connection.account_key);
    s.connection.wait_countdown = 0;
    if (s.connection.account_key == "b") {
      RemoveAccount(1);
      RemoveAccount(3);  // "d", now third
    }
    return true;
  });
  OnPulseTimer();
  EXPECT_EQ(sent, (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_TRUE(WaitPumpingUntil([] { return LiveFiberCount() == 0; }, 60000));
  ASSERT_EQ(g_sessions.size(), 2u);
  EXPECT_EQ(g_sessions[0]->connection.account_key, "b");
  EXPECT_EQ(g_sessions[1]->connection.account_key, "c");
}

}  // namespace
