// The world boss on the loopback game server, which plays a small boss: its list times, life,
// the player's death cool-down and inspire. Passes run as the execute timer starts them, and as
// the server's open push does.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "automation/automation_cycle.h"
#include "automation/scheduling_timers.h"
#include "automation/world_boss.h"
#include "core/account_list.h"
#include "core/feature_guard.h"
#include "core/game_clock.h"
#include "core/main_timers.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// Module name under which every boss request and push is framed and counted.
constexpr char kBoss[] = "Mod_WorldBoss_Base";
// The player id set on the session; the death cool-down push carries it, so the program takes that
// cool-down as its own.
constexpr int kOwnId = 812;
constexpr int kKind = 2;  // 赤炎兽, town 11

// Start of the game day holding the fixed instant, so At(12, 5) is five minutes past noon of that
// day on the server clock.
const int64_t kMidnight = GameDayStart(GameTimeAt(1710000000).day);
int64_t At(int hour, int minute) { return kMidnight + hour * 3600 + minute * 60; }

// The boss as the fake server plays it. Responders run on the server's thread.
struct BossModel {
  // Guards every field below, since responders change them on the server thread while tests set
  // them on the main one.
  std::mutex mutex;
  // 1 is running, 0 announced and 2 ended, as the tests set and expect it.
  int state = 1;
  int life = 1000000;
  int max_life = 1000000;
  // Life taken by each accepted fight.
  int damage = 100000;
  // Cool-down in seconds, pushed after each fight.
  int death_cd = 30;
  // Rises by 10 with each granted inspire.
  int buff = 0;
  int inspire_code = 0;  // 0 grants the inspire and pushes the new level
  // Start times as seconds into the game day, one list entry each: noon and 20:00.
  std::vector<int> starts = {12 * 3600, 20 * 3600};
};

// Joins the parts into the text of a JSON array: Values({"1","2"}) gives "[1,2]".
std::string Values(std::initializer_list<std::string> parts) {
  std::string text = "[";
  for (const std::string& p : parts) text += (text.size() > 1 ? "," : "") + p;
  return text + "]";
}

std::string N(int v) { return std::to_string(v); }

// Runs one listed, running session against a fake server whose boss responders read and change
// boss_.
class WorldBossE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    server_->SetZeroReplies(true);
    PlayBoss();
    // The listed session is row 1, and its link opens to the fake server before the row is set
    // running.
    session_ = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    SetRowState(1, kRunStateRunning);
    AccountSession& s = *session_;
    s.connection.player_id = std::to_string(kOwnId);
    // The clock reads 12:05, just after the noon start.
    s.connection.server_time = At(12, 5);
    s.settings.world_boss_enabled = {1, 1, 1};
    s.activity.world_boss.boss_id = kKind;
    s.activity.world_boss.state = 1;
    // InstallAutomation runs after the session state is set; ClearRequests then drops the login
    // traffic, so each test counts only its own requests.
    InstallAutomation();
    server_->ClearRequests();
  }

  void TearDown() override {
    SetRequestSinkForTests(nullptr);
    g_automation_hooks = {};
    g_main_timer_ticks = {};
    ReleaseAllSessions();
  }

  void PlayBoss() {
    // One list entry per start time, each naming kind 2, the model's state and that start.
    server_->AnswerWith(kBoss, "get_world_boss_list", [this](const FakeRequest&) {
      std::lock_guard lock(boss_.mutex);
      std::string entries;
      for (int start : boss_.starts) {
        if (!entries.empty()) entries += ",";
        entries += Values({N(kKind), "1", "0", N(boss_.state), "0", N(start), "0", "0", "0",
                           "0", "0"});
      }
      return FakeAnswer{FakeSend{server_->Frame(kBoss, "get_world_boss_list", "[[" + entries + "]]")}};
    });
    server_->AnswerWith(kBoss, "get_world_boss_data", [this](const FakeRequest&) {
      std::lock_guard lock(boss_.mutex);
      return FakeAnswer{FakeSend{server_->Frame(
          kBoss, "get_world_boss_data",
          Values({N(kKind), "0", N(boss_.state), "0", "0", "0", "0", "0", N(boss_.life),
                  N(boss_.max_life)}))}};
    });
    // A granted inspire pushes the new buff level ahead of the reply. The reply's third value is
    // inspire_code, and no buff is pushed when that code is non-zero.
    server_->AnswerWith(kBoss, "strengthen_combat", [this](const FakeRequest&) {
      std::lock_guard lock(boss_.mutex);
      Bytes bytes;
      if (boss_.inspire_code == 0) {
        boss_.buff += 10;
        bytes += server_->Frame(kBoss, "player_world_boss_buff", Values({"0", N(boss_.buff), "0"}));
      }
      bytes += server_->Frame(kBoss, "strengthen_combat", Values({"0", "0", N(boss_.inspire_code)}));
      return FakeAnswer{FakeSend{bytes}};
    });
    server_->AnswerWith(kBoss, "fight_world_boss", [this](const FakeRequest&) {
      std::lock_guard lock(boss_.mutex);
      // A dead or stopped boss gets a fight reply with no rewards and 4 as its second value, and
      // the model stays as it is.
      if (boss_.life <= 0 || boss_.state != 1)
        return FakeAnswer{FakeSend{server_->Frame(kBoss, "fight_world_boss", "[0,4,[],[],0]")}};
      // Life is clamped at 0. The reply carries coins 1200, experience 3500 and the damage, and is
      // followed by the life push and the player's cool-down.
      boss_.life = std::max(0, boss_.life - boss_.damage);
      Bytes bytes = server_->Frame(
          kBoss, "fight_world_boss",
          "[0,0,[[7,[[1]],[[2]]]],[[0,1200],[1,3500],[10," + N(boss_.damage) + "]],0]");
      bytes += server_->Frame(kBoss, "hurt_world_boss", Values({N(kKind), N(boss_.life), "0"}));
      bytes += server_->Frame(kBoss, "player_death_cd", Values({"0", N(kOwnId), N(boss_.death_cd)}));
      // Only the killing fight moves the state to 2 and adds the defeat and close pushes.
      if (boss_.life == 0) {
        boss_.state = 2;
        bytes += server_->Frame(kBoss, "defeat_world_boss",
                                Values({N(kKind), "\"" + Gbk(u8"赤炎兽") + "\"", "0", "0",
                                        "\"" + Gbk(u8"小仙") + "\"", N(boss_.max_life), "[]"}));
        bytes += server_->Frame(kBoss, "close_world_boss", Values({N(kKind), "\"\"", "0", "[]"}));
      }
      return FakeAnswer{FakeSend{bytes}};
    });
    server_->Reply(kBoss, "clear_death_cd", "[0]");
    server_->Reply(kBoss, "super_reborn", "[0,0]");
  }

  // One second of the program: the execute timer's tick, then the clock's.
  void Tick(int seconds = 1) {
    // WaitForFibers lets any pass the execute tick started finish before the clock moves, so each
    // tick sees the last pass's results; a failed wait aborts only this helper.
    for (int i = 0; i < seconds; ++i) {
      OnExecuteTimer();
      ASSERT_TRUE(WaitForFibers());
      OnSecondTimer();
    }
  }

  // The requests of the boss and town modules so far, as "action values".
  std::vector<std::string> Sent() const { return server_->ActionsAndValues(); }
  int CountOf(const char* action) const {
    // enter_town belongs to the town module; every other action is counted under the boss module.
    return server_->CountOf(action == std::string("enter_town") ? "Mod_Town_Base" : kBoss, action);
  }
  int32_t& Countdown() { return session_->countdowns[CountdownSlot::world_boss]; }
  WorldBossState& Boss() { return session_->activity.world_boss; }
  bool Logged(std::u8string_view text) const {
    return log_.text.find(Gbk(text)) != std::string::npos;
  }

  SteppingWaitClock clock_{20};
  // Ends the wait of a request that gets no answer.
  WaitCountdownTicker waits_{20};
  RecordingLogBox log_;
  BossModel boss_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
};

TEST_F(WorldBossE2eTest, OnePassInspiresAndFights) {
  // Experience inspire is switched on for kind 2, aiming at level 20.
  session_->settings.world_boss_buff_experience[kKind - 1] = 1;
  session_->settings.world_boss_buff_level[kKind - 1] = 20;
  session_->player.skill_points = 100;
  OnExecuteTimer();
  ASSERT_TRUE(WaitForFibers());
  // The boss data is asked for twice. Level 20 takes two granted inspires of 10 each, both sent
  // with value 0, before the single fight.
  EXPECT_EQ(Sent(), (std::vector<std::string>{
                        "enter_town [11]", "get_world_boss_data []", "get_world_boss_data []",
                        "strengthen_combat [0]", "strengthen_combat [0]",
                        "fight_world_boss [2]"}));
  EXPECT_EQ(Boss().inspire_level, 20);
  const std::string inspired = Gbk(u8"[10001]鼓舞成功\r\n");
  const size_t first = log_.text.find(inspired);
  ASSERT_NE(first, std::string::npos);
  // Exactly two success lines, one for each granted inspire.
  const size_t second = log_.text.find(inspired, first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(log_.text.find(inspired, second + 1), std::string::npos);
  EXPECT_TRUE(Logged(u8"[10001]BOSS战斗成功;\r\n"));
  EXPECT_TRUE(Logged(u8"[10001]铜币+1200;经验+3500;BOSS血量-100000;\r\n"));
  EXPECT_EQ(Countdown(), 30);  // the pushed cool-down, not the fight's 5
  // One fight of 100000 off a life of 1,000,000.
  EXPECT_EQ(Boss().hp, 900000);
  // Entering town 11 leaves the player there.
  EXPECT_EQ(session_->player.current_town, 11);
}

TEST_F(WorldBossE2eTest, InspireStopsWhenRefused) {
  session_->settings.world_boss_buff_experience[kKind - 1] = 1;
  session_->settings.world_boss_buff_ingots[kKind - 1] = 1;
  session_->settings.world_boss_buff_level[kKind - 1] = 30;
  session_->player.skill_points = 100;
  session_->player.ingot = 11;
  {
    std::lock_guard lock(boss_.mutex);
    boss_.inspire_code = 8;  // NOT_ENOUGH_SKILL
  }
  Tick();
  EXPECT_EQ(server_->CountOf(kBoss, "strengthen_combat"), 2);  // once per currency
  std::vector<std::string> inspires;
  for (const FakeRequest& r : server_->Requests())
    if (r.action == "strengthen_combat") inspires.push_back(r.values);
  // The experience inspire goes first as [0], then the ingot inspire as [1]; each stops at its
  // first refusal.
  EXPECT_EQ(inspires, (std::vector<std::string>{"[0]", "[1]"}));
}

TEST_F(WorldBossE2eTest, InspireOverAClosedLinkStopsAtTheFirstRefusedSend) {
  session_->settings.world_boss_buff_experience[kKind - 1] = 1;
  session_->settings.world_boss_buff_level[kKind - 1] = 30;
  session_->player.skill_points = 100;
  std::vector<std::string> tried;
  // Every send is refused, as on a closed link. The pass still goes on to the data and the fight,
  // and only the inspire loop stops after one try.
  SetRequestSinkForTests([&](AccountSession&, const Bytes& frame) {
    tried.push_back(server_->Decode(frame).action);
    return false;
  });
  // Runs the pass directly, without the execute timer.
  RunWorldBoss(*session_);
  EXPECT_EQ(tried, (std::vector<std::string>{"enter_town", "get_world_boss_data",
                                             "get_world_boss_data", "strengthen_combat",
                                             "fight_world_boss"}));
}

// "CD数": 1 clears once for the boss, -1 after every fight that leaves the boss low, 0 never; a
// life equal to the threshold does not qualify; the threshold is reckoned in 64 bits.
TEST_F(WorldBossE2eTest, PaidRevivesOverSeveralFights) {
  struct Case {
    const char* name;
    int clear_hp;
    int clear_count;
    int life;
    int damage;
    int fights;
    int clears;
  } cases[] = {
      {"limit 1", 50, 1, 400000, 100000, 4, 1},
      {"no limit", 50, -1, 400000, 100000, 4, 3},
      {"never", 50, 0, 400000, 100000, 4, 0},
      {"life equal to the threshold", 30, -1, 300000, 0, 3, 0},
      {"a threshold beyond 32 bits", 300000, 1, 400000, 100000, 4, 1},
  };
  // The threshold is clear_hp percent of the max life. 50 gives 500000: the fights leave 300000,
  // 200000, 100000 and 0, so an unlimited count clears after the first three and none after the
  // kill. 30 gives 300000, equal to the undamaged life, so it never clears. 300000 gives
  // 3,000,000,000, past the 32-bit range, so every life qualifies, but a count of 1 allows one
  // clear.
  for (const Case& c : cases) {
    {
      std::lock_guard lock(boss_.mutex);
      boss_.state = 1;
      boss_.life = c.life;
      boss_.damage = c.damage;
      boss_.death_cd = 10;
    }
    // Resets the program's view too, so each case starts with a running boss, no revives and no
    // cool-down.
    Boss().state = 1;
    Boss().revives_used = 0;
    Countdown() = 0;
    session_->settings.world_boss_cd_clear_hp[kKind - 1] = c.clear_hp;
    session_->settings.world_boss_cd_clear_count[kKind - 1] = c.clear_count;
    server_->ClearRequests();
    // Long enough for every fight, with the cool-down of 10 between those not revived.
    for (int i = 0; i < 60 && server_->CountOf(kBoss, "fight_world_boss") < c.fights; ++i) Tick();
    EXPECT_EQ(server_->CountOf(kBoss, "fight_world_boss"), c.fights) << c.name;
    EXPECT_EQ(server_->CountOf(kBoss, "clear_death_cd"), c.clears) << c.name;
  }
}

TEST_F(WorldBossE2eTest, SuperRebornsFightOnUntilTheBossDies) {
  session_->player.vip_level = 3;
  auto& st = session_->settings;
  st.world_boss_cd_clear_count[kKind - 1] = 0;
  st.world_boss_reborn_hp[kKind - 1] = 100;  // 1,000,000 life
  st.world_boss_reborn_interval[kKind - 1] = 1;
  {
    std::lock_guard lock(boss_.mutex);
    boss_.life = 300000;
  }
  // One tick is enough: after each reborn the pass fights again at once, taking 300000 to 200000,
  // 100000 and 0, so two reborns fit.
  Tick();
  std::vector<std::string> fights;
  for (const FakeRequest& r : server_->Requests())
    if (r.action == "fight_world_boss" || r.action == "super_reborn") fights.push_back(r.action);
  EXPECT_EQ(fights, (std::vector<std::string>{"fight_world_boss", "super_reborn",
                                               "fight_world_boss", "super_reborn",
                                               "fight_world_boss"}));
  EXPECT_EQ(Boss().state, 2);
  EXPECT_EQ(Boss().hp, 0);
  // The two reborns used leave 3.
  EXPECT_EQ(Boss().reborns_left, 3);
  EXPECT_TRUE(Logged(u8"[10001]小仙击杀了赤炎兽\r\n"));
  EXPECT_TRUE(Logged(u8"[10001]BOSS挑战结束\r\n"));
  // A dead boss draws no further fight over 40 more seconds.
  Tick(40);
  EXPECT_EQ(server_->CountOf(kBoss, "fight_world_boss"), 3);
}

// Super reborns need VIP level 3 and an interval of at least 1: at VIP 2 not even reborns left
// over from an earlier pass are used, and an interval of 0 switches them off. Each pass ends
// within its tick, so a reborn that it would send is sent by then.
TEST_F(WorldBossE2eTest, SuperRebornsOnlyFromVip3AndWithAnInterval) {
  struct Case {
    const char* name;
    int32_t vip;
    int32_t interval;
    int reborns;
  } cases[] = {{"VIP 3, interval 1", 3, 1, 2}, {"VIP 2", 2, 1, 0}, {"interval 0", 3, 0, 0}};
  auto& st = session_->settings;
  st.world_boss_cd_clear_count[kKind - 1] = 0;
  st.world_boss_reborn_hp[kKind - 1] = 100;  // 1,000,000 life
  for (const Case& c : cases) {
    {
      std::lock_guard lock(boss_.mutex);
      boss_.state = 1;
      boss_.life = 300000;
    }
    Boss().state = 1;
    Boss().reborns_left = 5;  // left from an earlier pass
    Countdown() = 0;
    session_->player.vip_level = c.vip;
    st.world_boss_reborn_interval[kKind - 1] = c.interval;
    server_->ClearRequests();
    Tick();
    // VIP 3 with interval 1 spends two reborns to kill the 300000 boss in the tick; in the other
    // cases the tick sends one fight only.
    EXPECT_EQ(server_->CountOf(kBoss, "super_reborn"), c.reborns) << c.name;
    EXPECT_EQ(server_->CountOf(kBoss, "fight_world_boss"), 1 + c.reborns) << c.name;
  }
}

TEST_F(WorldBossE2eTest, DeadBossEndsTheFightsWithoutAClosePush) {
  {
    std::lock_guard lock(boss_.mutex);
    boss_.life = 0;  // the data still says the boss runs
  }
  Tick();
  // The data still reports running, so one fight is sent; its error reply marks the boss ended,
  // with no close push.
  EXPECT_EQ(server_->CountOf(kBoss, "fight_world_boss"), 1);
  EXPECT_TRUE(Logged(u8"[10001]BOSS已经结束\r\n"));
  EXPECT_EQ(Boss().state, 2);
  Tick(10);
  EXPECT_EQ(server_->CountOf(kBoss, "fight_world_boss"), 1);
  // Four requests in all: enter_town, two data requests and the fight.
  EXPECT_EQ(server_->RequestCount(), 4u);
}

TEST_F(WorldBossE2eTest, AnnouncedBossIsLookedAtAgainFiveSecondsLater) {
  {
    std::lock_guard lock(boss_.mutex);
    boss_.state = 0;
  }
  Boss().state = 0;
  // With 1 the first tick skips the visit, since the second timer lowers it to 0 only after that
  // tick's pass.
  Countdown() = 1;
  Tick();
  EXPECT_EQ(CountOf("enter_town"), 0);
  Tick();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"enter_town [11]", "get_world_boss_data []",
                                              "get_world_boss_data []"}));
  EXPECT_EQ(Countdown(), 4);  // 5, and one second has passed
  Tick(4);
  // Four more ticks bring it back to 0 without a visit; the next tick visits again.
  EXPECT_EQ(CountOf("enter_town"), 1);
  Tick();
  EXPECT_EQ(CountOf("enter_town"), 2);
  // An announced boss is only looked at, never fought.
  EXPECT_EQ(CountOf("fight_world_boss"), 0);
}

TEST_F(WorldBossE2eTest, RunningBossPastItsEndAsksForTheList) {
  {
    std::lock_guard lock(boss_.mutex);
    boss_.starts = {11 * 3600 + 1800, 20 * 3600};
  }
  Boss().next_start = At(11, 30);
  Boss().next_end = At(12, 0);  // the server clock reads 12:05
  Tick();
  // The known end has passed, so the only request is the list; 11:30 is already over, and 20:00
  // becomes the next start.
  EXPECT_EQ(Sent(), std::vector<std::string>{"get_world_boss_list [0]"});
  EXPECT_EQ(Boss().next_start, At(20, 0));
  // The seconds from 12:05 to 20:00, less the second that passed in the tick.
  EXPECT_EQ(Countdown(), At(20, 0) - At(12, 5) - 1);
  Tick(5);
  // No other request comes while it counts down.
  EXPECT_EQ(server_->RequestCount(), 1u);
}

TEST_F(WorldBossE2eTest, UnknownBossWithoutAListWaitsAMinute) {
  server_->Silence(kBoss, "get_world_boss_list");
  Boss().boss_id = 0;
  // A second ticker for this test; expired() shows that the silent list request's wait ran out
  // once.
  WaitCountdownTicker ticker(5);
  Tick();
  EXPECT_EQ(Sent(), std::vector<std::string>{"get_world_boss_list [0]"});
  EXPECT_EQ(ticker.expired(), 1);
  EXPECT_EQ(Countdown(), 59);  // 60, and one second has passed
  const std::string unknown = Gbk(u8"Boss信息异常");
  EXPECT_NE(log_.text.find(unknown), std::string::npos);
  // The error is logged once, and no retry comes in the next ten seconds.
  EXPECT_EQ(log_.text.find(unknown, log_.text.find(unknown) + 1), std::string::npos);
  Tick(10);
  EXPECT_EQ(server_->RequestCount(), 1u);
}

TEST_F(WorldBossE2eTest, OpenPushOfAnAnnouncedBoss) {
  struct Case {
    const char* row;
    std::vector<std::string> sent;
  } cases[] = {
      {kRunStateRunning,
       {"get_world_boss_list [0]", "enter_town [11]", "get_world_boss_data []",
        "get_world_boss_data []"}},
      {kRunStateStopped, {"get_world_boss_list [0]"}},
  };
  {
    std::lock_guard lock(boss_.mutex);
    boss_.state = 0;
    // A single start 400 seconds past noon, still ahead of the 12:05 clock.
    boss_.starts = {12 * 3600 + 400};
  }
  for (const Case& c : cases) {
    SetRowState(1, c.row);
    server_->ClearRequests();
    log_.text.clear();
    Boss() = WorldBossState();
    // 33 differs from the 170 the wait below looks for, so reaching 170 shows the push was
    // handled.
    Countdown() = 33;
    // The push names kind 2. A running row then also visits the town and reads the data, while a
    // stopped row only asks for the list.
    server_->Push(server_->Frame(kBoss, "open_world_boss", "[2,\"\",0]"));
    ASSERT_TRUE(WaitPumpingUntil([&] { return Countdown() == 170; }, 10000)) << c.row;
    EXPECT_EQ(Sent(), c.sent) << c.row;
    EXPECT_TRUE(Logged(u8"[10001]BOSS[赤炎兽]挑战即将开始\r\n")) << c.row;
    // The boss stays announced in both cases.
    EXPECT_EQ(Boss().state, 0);
  }
}

// The push comes while a pass waits for the boss data: it asks for the list, but the pass that
// runs is the only one.
TEST_F(WorldBossE2eTest, OpenPushDuringAPassStartsNoSecondPass) {
  std::atomic<int> data_requests = 0;
  // The first data answer carries an open push ahead of the data, which reports kind 2 running
  // with 900000 of 1000000 life.
  server_->AnswerWith(kBoss, "get_world_boss_data", [&](const FakeRequest&) {
    Bytes bytes;
    if (++data_requests == 1) bytes += server_->Frame(kBoss, "open_world_boss", "[2,\"\",1]");
    bytes += server_->Frame(kBoss, "get_world_boss_data", "[2,0,1,0,0,0,0,0,900000,1000000]");
    return FakeAnswer{FakeSend{bytes}};
  });
  Tick();
  EXPECT_EQ(CountOf("enter_town"), 1);
  // The push asks for the list once, yet the town is entered and the boss fought only once, by the
  // pass already running.
  EXPECT_EQ(CountOf("get_world_boss_list"), 1);
  EXPECT_EQ(CountOf("fight_world_boss"), 1);
  EXPECT_TRUE(Logged(u8"[10001]BOSS[赤炎兽]挑战开始\r\n"));
  // No pass is left running once the tick is done.
  EXPECT_FALSE(FeatureRunning(*session_, "world_boss"));
}

}  // namespace
