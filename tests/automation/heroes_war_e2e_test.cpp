// The heroes war end to end on the loopback game server, which plays a small model of the war:
// a battlefield, morale that rises by 10 per purchase up to 100, experience points and ingots
// that run out, a war cool-down per activity, war windows and joins taken only inside a window.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "automation/automation_cycle.h"
#include "automation/heroes_war.h"
#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/main_timers.h"
#include "core/protocol.h"
#include "platform/fiber.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

constexpr char kWar[] = "Mod_HeroesWar_Base";
constexpr char kPlayer[] = "Mod_Player_Base";
// Fixed server time. The model's join check and the session's server_time both use it, so no
// window arithmetic depends on the real clock.
constexpr int64_t kNow = 1700000000;
// Price of one morale purchase paid from the experience purse. The "experience runs out" case sets
// that purse to 0, so the first [17] purchase is refused with "[19,0,0]".
constexpr int kExperienceCost = 20;
// Price of one purchase in ingots. In that same case the two [16] purchases take the purse from
// 1000 to 995 and then 990, while morale goes 0, 10, 20 and meets the target.
constexpr int kIngotCost = 5;

// The server's side of the war; the responders run on the fake's thread.
struct WarModel {
  // Guards every field below. The responders read and write them on the fake server's thread,
  // while the test thread sets them in Reset and in each case.
  std::mutex mutex;
  // Morale. Each accepted purchase adds 10, and from 100 on every purchase is refused. A start of
  // 90 is filled by one purchase, and the next one gets the full answer.
  int buff = 0;
  int experience = 1000;
  int ingots = 1000;
  // Read with operator[], so an activity the test never set is inserted with 0 seconds.
  std::map<int, int> cooldowns;                     // activity -> seconds
  // Half-open intervals: the join check accepts kNow when start <= kNow < end.
  std::vector<std::pair<int64_t, int64_t>> windows;  // start, end
  // Written into the get_war_result reply; the tests pair each fame value with a different outcome
  // line.
  int fame = 2;
  int coins = 500;
  // The next cool-down reply comes after a round report naming the account.
  bool report_before_cooldown = false;
  // The result chain's answers (result, finish, cool-down) go out this long after their
  // requests; requests that came while the answer before them was still due are listed.
  int answer_delay_ms = 0;
  // The default value lies in the past, so until a delay is set no request counts as early.
  std::chrono::steady_clock::time_point answer_due;
  // Each entry is the action followed by its values, e.g. "get_war_result" plus its values text.
  std::vector<std::string> early;

  // With the lock held.
  FakeAnswer Paced(const FakeRequest& r, FakeAnswer answer) {
    const auto now = std::chrono::steady_clock::now();
    // A request that arrives before the previous delayed answer is due was sent without waiting
    // for that answer.
    if (now < answer_due) early.push_back(r.action + r.values);
    if (answer_delay_ms > 0) {
      // Every send of the answer is held back, including a report put in front of a cool-down
      // reply.
      for (FakeSend& send : answer) send.pause_ms = answer_delay_ms;
      // Only a positive delay moves the due time, so with a delay of 0 the list stays empty.
      answer_due = now + std::chrono::milliseconds(answer_delay_ms);
    }
    return answer;
  }
};

class HeroesWarE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    SetRowState(1, kRunStateRunning);
    // The codes must be read before PlayTheModel, which copies them by value into the purchase
    // responder as the keys of its update frames.
    skill_key_ = static_cast<int>(LookupResultCode("Player.PLAYER_SKILL").value);
    ingot_key_ = static_cast<int>(LookupResultCode("Player.PLAYER_INGOT").value);
    InstallAutomation();
    PlayTheModel();
    Reset();
  }
  void TearDown() override {
    // Resets the global hooks and main timer ticks to empty before the sessions are released.
    g_automation_hooks = {};
    g_main_timer_ticks = {};
    ReleaseAllSessions();
  }

  // A running window, the account in the game with plenty of both currencies, morale off.
  void Reset() {
    {
      std::lock_guard lock(model_.mutex);
      model_.buff = 0;
      model_.experience = 1000;
      model_.ingots = 1000;
      // Both activities start with no cool-down; the tests query activity 23.
      model_.cooldowns = {{23, 0}, {19, 0}};
      // The server's window matches the one stored in the session below: opened a minute before
      // kNow, with an hour still to run.
      model_.windows = {{kNow - 60, kNow + 3600}};
      model_.fame = 2;
      model_.report_before_cooldown = false;
      model_.answer_delay_ms = 0;
      model_.answer_due = {};
      model_.early.clear();
    }
    AccountSession& s = *session_;
    s.connection.player_id = "812";
    s.connection.server_time = kNow;
    // The nickname in GBK, matching the name inside own_report.
    s.player.nickname = Gbk(u8"仙人");
    s.player.skill_points = 1000;
    s.player.ingot = 1000;
    s.settings.auto_heroes_war = 1;
    s.settings.heroes_war_buff_level = 0;
    s.settings.heroes_war_buff_experience = 0;
    s.settings.heroes_war_buff_ingots = 0;
    s.activity.heroes_war = HeroesWarState{};
    s.activity.heroes_war.window_start = kNow - 60;
    s.activity.heroes_war.window_end = kNow + 3600;
    s.countdowns = Countdowns{};
    // Requests made while setting up are dropped, so Sent() starts empty.
    server_->ClearRequests();
    log_.text.clear();
  }

  void PlayTheModel() {
    // The responders capture a raw pointer to the server and to the model, plus copies of the
    // keys, instead of this.
    FakeGameServer* server = server_.get();
    WarModel* m = &model_;
    const int skill_key = skill_key_;
    const int ingot_key = ingot_key_;
    // Names player 812, the id Reset gives the connection, so the client takes this report as the
    // account's own.
    const std::string own_report = Gbk(u8"[[[812,7,\"仙人\",\"B\",0,0,0,0,0,0,0,0,0]]]");
    // Wraps a single frame as one send.
    auto reply = [server](const char* module, const char* action, const std::string& values) {
      return FakeAnswer{FakeSend{server->Frame(module, action, values)}};
    };
    server->AnswerWith(kWar, "open_heroes_war", [reply](const FakeRequest&) {
      return reply(kWar, "open_heroes_war", "[1,0,0,0,0,0,0,0,0,0]");
    });
    server->AnswerWith(kWar, "get_buff", [reply, m](const FakeRequest&) {
      std::lock_guard lock(m->mutex);
      return reply(kWar, "get_buff", "[" + std::to_string(m->buff) + "]");
    });
    server->AnswerWith(kWar, "buy_buff", [server, m, skill_key, ingot_key](const FakeRequest& r) {
      std::lock_guard lock(m->mutex);
      // Only the exact values "[17]" pay with experience; "[16]", as the tests send, and anything
      // else pay with ingots.
      const bool with_experience = r.values == "[17]";
      int& purse = with_experience ? m->experience : m->ingots;
      const int cost = with_experience ? kExperienceCost : kIngotCost;
      std::string result;
      Bytes update;
      // Full morale is checked before the purse, so a full buff is answered as full even when the
      // purse is empty.
      if (m->buff >= 100) {
        result = "[20,0,100]";
      } else if (purse < cost) {
        // Separate refusal codes for experience and for ingots.
        result = with_experience ? "[19,0,0]" : "[18,0,0]";
      } else {
        purse -= cost;
        m->buff += 10;
        // E.g. after one experience purchase from buff 0 and 1000 points, the reply is
        // "[5,10,10]", preceded by an update of the skill key to 980.
        result = "[5,10," + std::to_string(m->buff) + "]";
        // What the purchase cost arrives first, as the game sends it.
        update = server->Frame(kPlayer, "update_player_data",
                               "[[[" + std::to_string(with_experience ? skill_key : ingot_key) +
                                   "," + std::to_string(purse) + "]]]");
      }
      // The update, empty when nothing was bought, goes in the same send ahead of the reply, so
      // the client sees its new balance before the purchase result.
      return FakeAnswer{FakeSend{update + server->Frame(kWar, "buy_buff", result)}};
    });
    server->AnswerWith(kPlayer, "get_player_war_cd_time", [server, m, own_report](
                                                               const FakeRequest& r) {
      std::lock_guard lock(m->mutex);
      // Values look like "[23]"; stoi reads the text after the bracket and stops at the closing
      // one.
      const int activity = std::stoi(r.values.substr(1));
      Bytes before;
      // std::exchange clears the flag, so only the first cool-down query after it was set gets the
      // report.
      if (std::exchange(m->report_before_cooldown, false))
        before = server->Frame(kWar, "notify_report", own_report);
      return m->Paced(r, FakeAnswer{FakeSend{
                             before + server->Frame(kPlayer, "get_player_war_cd_time",
                                                    "[" + std::to_string(m->cooldowns[activity]) +
                                                        "]")}});
    });
    server->AnswerWith(kWar, "join_heroes_war", [reply, m](const FakeRequest&) {
      std::lock_guard lock(m->mutex);
      bool open = false;
      // Any window that contains kNow opens joins; with no windows every join gets "[3]".
      for (const auto& [start, end] : m->windows) open |= start <= kNow && kNow < end;
      return reply(kWar, "join_heroes_war", open ? "[5]" : "[3]");
    });
    server->AnswerWith(kWar, "get_heroes_open_time", [reply, m](const FakeRequest&) {
      std::lock_guard lock(m->mutex);
      std::string windows;
      for (const auto& [start, end] : m->windows) {
        if (!windows.empty()) windows += ",";
        windows += "[" + std::to_string(start) + "," + std::to_string(end) + "]";
      }
      // With no windows the reply is "[0,[]]".
      return reply(kWar, "get_heroes_open_time", "[0,[" + windows + "]]");
    });
    server->AnswerWith(kWar, "get_war_result", [reply, m](const FakeRequest& r) {
      std::lock_guard lock(m->mutex);
      // Result, finish and cool-down replies are paced; every other reply goes out at once.
      return m->Paced(r, reply(kWar, "get_war_result",
                               "[[]," + std::to_string(m->fame) + "," + std::to_string(m->coins) +
                                   ",0,0,0,0,0,0]"));
    });
    server->AnswerWith(kWar, "finish_war", [reply, m](const FakeRequest& r) {
      std::lock_guard lock(m->mutex);
      return m->Paced(r, reply(kWar, "finish_war", "[]"));
    });
  }

  // The requests so far, purchases and cool-down queries with their argument.
  std::vector<std::string> Sent() const {
    std::vector<std::string> names;
    for (const FakeRequest& r : server_->Requests()) {
      std::string name = r.action;
      // Every other action is listed by its name alone.
      if (name == "buy_buff" || name == "get_player_war_cd_time") name += r.values;
      names.push_back(name);
    }
    return names;
  }

  HeroesWarState& war() { return session_->activity.heroes_war; }
  int32_t& countdown() { return session_->countdowns[CountdownSlot::heroes_war]; }

  // Waits until the fake has seen `count` requests and the last reply has been handled.
  // One execute tick, through to the end of the routines it started in their fibers.
  static bool ExecuteTick() {
    OnExecuteTimer();
    // All fibers the tick started must have ended. Returns false when WaitPumpingUntil's limit of
    // 10000 runs out first.
    return WaitPumpingUntil([] { return LiveFiberCount() == 0; }, 10000);
  }

  bool Settled(size_t count) {
    return WaitPumpingUntil(
        [&] {
          // The request count shows what was sent, and wait_countdown at 0 shows the reply to the
          // last request has been taken.
          return server_->RequestCount() >= count && session_->connection.wait_countdown == 0;
        },
        10000);
  }

  RecordingLogBox log_;
  WarModel model_;
  int skill_key_ = 0;
  int ingot_key_ = 0;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
};

// Expected log lines are written in UTF-8 here and compared in GBK, the encoding the nickname and
// messages use.
std::vector<std::string> Gbks(std::initializer_list<std::u8string_view> utf8) {
  std::vector<std::string> out;
  for (std::u8string_view line : utf8) out.push_back(Gbk(line));
  return out;
}

TEST_F(HeroesWarE2eTest, OnePassEntersBuysMoraleAndJoinsThenHoldsTheRound) {
  // Target 20, paid with experience only. From the model's 0, two purchases of 10 reach the
  // target. The skill points drop by 40 to 960, learnt from the update frames.
  session_->settings.heroes_war_buff_level = 20;
  session_->settings.heroes_war_buff_experience = 1;
  WaitCountdownTicker ticker(1000);
  ASSERT_TRUE(ExecuteTick());
  EXPECT_EQ(Sent(), (std::vector<std::string>{"open_heroes_war", "get_buff", "buy_buff[17]",
                                              "buy_buff[17]", "get_player_war_cd_time[23]",
                                              "join_heroes_war"}));
  EXPECT_EQ(log_.Messages(),
            Gbks({u8"进入群英战场成功", u8"鼓舞战力+10", u8"鼓舞战力+10", u8"参加群英战战斗成功"}));
  EXPECT_EQ(session_->player.skill_points, 1000 - 2 * kExperienceCost);
  EXPECT_EQ(war().joined, 1);

  server_->ClearRequests();
  ASSERT_TRUE(ExecuteTick());
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(countdown(), 26);
  EXPECT_EQ(war().joined, 0);
  EXPECT_EQ(ticker.expired(), 0);
}

TEST_F(HeroesWarE2eTest, PassesByMoraleCoolDownAndJoin) {
  // Each case sets the account and the model, runs one pass directly and checks the requests, the
  // countdown and the opened flag.
  struct Case {
    const char* name;
    int32_t target;
    bool experience;
    bool ingots;
    int32_t skill_points;     // the account's and the model's
    int32_t ingot;            // the same
    int32_t buff_level;       // before the pass
    int model_buff;           // -1: as the account's level
    int model_experience;     // -1: as the account
    int cooldown;
    bool window_on_server;    // the model takes joins
    std::vector<std::string> sent;
    int32_t countdown;
    int32_t opened;
  } cases[] = {
      {"target 0", 0, true, true, 1000, 1000, 0, -1, -1, 0, true,
       {"open_heroes_war", "get_player_war_cd_time[23]", "join_heroes_war"}, 0, 1},
      {"level at target", 20, true, true, 1000, 1000, 20, -1, -1, 0, true,
       {"open_heroes_war", "get_player_war_cd_time[23]", "join_heroes_war"}, 0, 1},
      {"50 experience points", 20, true, false, 50, 1000, 0, -1, -1, 0, true,
       {"open_heroes_war", "get_buff", "get_player_war_cd_time[23]", "join_heroes_war"}, 0, 1},
      {"10 ingots", 20, false, true, 1000, 10, 0, -1, -1, 0, true,
       {"open_heroes_war", "get_buff", "get_player_war_cd_time[23]", "join_heroes_war"}, 0, 1},
      {"experience runs out", 20, true, true, 1000, 1000, 0, -1, 0, 0, true,
       {"open_heroes_war", "get_buff", "buy_buff[17]", "buy_buff[16]", "buy_buff[16]",
        "get_player_war_cd_time[23]", "join_heroes_war"},
       0, 1},
      // A target above the game's maximum (a hand-edited settings file): full morale ends the
      // purchases all the same.
      {"morale full", 120, true, false, 1000, 1000, 0, 90, -1, 0, true,
       {"open_heroes_war", "get_buff", "buy_buff[17]", "buy_buff[17]",
        "get_player_war_cd_time[23]", "join_heroes_war"},
       0, 1},
      {"cool-down 30", 0, false, false, 1000, 1000, 0, -1, -1, 30, true,
       {"open_heroes_war", "get_player_war_cd_time[23]"}, 30, 1},
      {"join refused", 0, false, false, 1000, 1000, 0, -1, -1, 0, false,
       {"open_heroes_war", "get_player_war_cd_time[23]", "join_heroes_war"}, 5, 0},
  };
  WaitCountdownTicker ticker(1000);
  for (const Case& c : cases) {
    Reset();
    AccountSession& s = *session_;
    s.settings.heroes_war_buff_level = c.target;
    s.settings.heroes_war_buff_experience = c.experience;
    s.settings.heroes_war_buff_ingots = c.ingots;
    s.player.skill_points = c.skill_points;
    s.player.ingot = c.ingot;
    war().buff_level = c.buff_level;
    {
      std::lock_guard lock(model_.mutex);
      // -1 keeps the model in step with the account, the usual start.
      model_.buff = c.model_buff < 0 ? c.buff_level : c.model_buff;
      model_.experience = c.model_experience < 0 ? c.skill_points : c.model_experience;
      model_.ingots = c.ingot;
      model_.cooldowns[23] = c.cooldown;
      // Without a window the join is answered "[3]": this is the refused case, which expects
      // countdown 5 and opened 0.
      if (!c.window_on_server) model_.windows.clear();
    }
    RunHeroesWar(s);
    EXPECT_EQ(Sent(), c.sent) << c.name;
    EXPECT_EQ(countdown(), c.countdown) << c.name;
    EXPECT_EQ(war().opened, c.opened) << c.name;
    // Only the refused-join case expects 5.
    if (c.countdown == 5) {
      // The retry enters the battlefield anew.
      server_->ClearRequests();
      // Zeroing the countdown lets the retry run at once; with opened back at 0 it begins by
      // entering the battlefield.
      countdown() = 0;
      RunHeroesWar(s);
      const std::vector<std::string> sent = Sent();
      ASSERT_FALSE(sent.empty()) << c.name;
      EXPECT_EQ(sent.front(), "open_heroes_war") << c.name;
    }
  }
  EXPECT_EQ(ticker.expired(), 0);
}

// After the window has closed the cool-down reads 0; the pass asks for the windows instead of
// joining, and the countdown then keeps the timer quiet.
TEST_F(HeroesWarE2eTest, AfterTheWindowEndsThePassAsksForTheNextWindow) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, int64_t>> windows;
    bool silent;
    // 1800 is the next window's start minus kNow. -1 when no window lies ahead, 600 when the
    // request gets no answer.
    int32_t countdown;
  } cases[] = {
      {"next window ahead", {{kNow - 3600, kNow - 10}, {kNow + 1800, kNow + 3600}}, false, 1800},
      {"no window ahead", {{kNow - 3600, kNow - 10}}, false, -1},
      {"no reply", {}, true, 600},
  };
  WaitCountdownTicker ticker(100);
  for (const Case& c : cases) {
    Reset();
    // The session's window ended 10 seconds before kNow, so the pass asks for windows instead of
    // joining.
    war().opened = 1;
    war().window_start = kNow - 3600;
    war().window_end = kNow - 10;
    {
      std::lock_guard lock(model_.mutex);
      model_.windows = c.windows;
    }
    // The request still counts in Sent(); only its reply is withheld.
    if (c.silent) server_->Silence(kWar, "get_heroes_open_time");
    ASSERT_TRUE(ExecuteTick()) << c.name;
    EXPECT_EQ(Sent(), std::vector<std::string>{"get_heroes_open_time"}) << c.name;
    EXPECT_EQ(countdown(), c.countdown) << c.name;
    // Ten more ticks send nothing: the countdown (or -1) keeps the timer from asking again.
    for (int tick = 0; tick < 10; ++tick) ASSERT_TRUE(ExecuteTick()) << c.name;
    EXPECT_EQ(server_->RequestCount(), 1u) << c.name;
  }
}

TEST_F(HeroesWarE2eTest, StartWarFetchesTheResultFinishesAndAsksTheCoolDown) {
  struct Case {
    int fame;
    const char8_t* outcome;
  } cases[] = {
      {2, u8"群英战胜利,声望+2,铜钱+500"},
      {1, u8"群英战战败,声望+1,铜钱+500"},
      {0, u8"群英战挑战结果异常"},
  };
  WaitCountdownTicker ticker(1000);
  for (const Case& c : cases) {
    Reset();
    // Joined as if a round were under way; the notice below starts the result chain without any
    // tick.
    war().joined = 1;
    {
      std::lock_guard lock(model_.mutex);
      model_.fame = c.fame;
      model_.cooldowns[23] = 40;
      // Each answer comes late: a request sent before the answer to the one before it shows.
      model_.answer_delay_ms = 250;
    }
    // Notice code 13 with empty lists.
    server_->Push(server_->Frame(kWar, "notify", "[13,[],[],[],[]]"));
    // Four requests: result, finish, and the cool-down asked twice.
    ASSERT_TRUE(Settled(4)) << c.fame;
    ASSERT_TRUE(WaitForFibers()) << c.fame;
    EXPECT_EQ(Sent(), (std::vector<std::string>{"get_war_result", "finish_war",
                                                "get_player_war_cd_time[23]",
                                                "get_player_war_cd_time[23]"}))
        << c.fame;
    {
      std::lock_guard lock(model_.mutex);
      // An empty list means each request of the chain waited for the 250 ms late answer before it.
      EXPECT_EQ(model_.early, std::vector<std::string>{}) << c.fame;
    }
    EXPECT_EQ(log_.Messages(), Gbks({u8"查看群英战战斗结果", c.outcome, u8"群英战战斗结束"}))
        << c.fame;
    // 40 is the model's cool-down for activity 23.
    EXPECT_EQ(countdown(), 40) << c.fame;
    EXPECT_EQ(war().joined, 0) << c.fame;
  }
  EXPECT_EQ(ticker.expired(), 0);
}

TEST_F(HeroesWarE2eTest, RoundReportOfTheAccountRunsThePass) {
  WaitCountdownTicker ticker(1000);
  war().opened = 1;
  war().joined = 1;
  // This report names player 7, not 812.
  server_->Push(
      server_->Frame(kWar, "notify_report", Gbk(u8"[[[7,5,\"C\",\"B\",0,0,0,0,0,0,0,0,0]]]")));
  server_->Push(
      server_->Frame(kWar, "notify_report", Gbk(u8"[[[812,7,\"仙人\",\"B\",0,0,0,0,0,0,0,0,0]]]")));
  ASSERT_TRUE(Settled(2));
  // Leaves time for any further request to show before Sent() is read.
  WaitPumping(50);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"get_player_war_cd_time[23]", "join_heroes_war"}));
  EXPECT_EQ(log_.Messages(), Gbks({u8"你战胜B;", u8"参加群英战战斗成功"}));
  EXPECT_EQ(ticker.expired(), 0);
}

// The report arrives while the pass waits for its cool-down: the pass goes on alone.
TEST_F(HeroesWarE2eTest, ReportInsideARunningPassStartsNoSecondPass) {
  WaitCountdownTicker ticker(1000);
  war().opened = 1;
  {
    std::lock_guard lock(model_.mutex);
    // The report is put in front of the pass's own cool-down reply, so it arrives while that pass
    // waits. A single join shows that no second pass started.
    model_.report_before_cooldown = true;
  }
  ASSERT_TRUE(ExecuteTick());
  EXPECT_EQ(Sent(), (std::vector<std::string>{"get_player_war_cd_time[23]", "join_heroes_war"}));
  EXPECT_EQ(log_.Messages(), Gbks({u8"你战胜B;", u8"参加群英战战斗成功"}));
  EXPECT_EQ(ticker.expired(), 0);
}

TEST_F(HeroesWarE2eTest, CanJoinNoticeJoinsARunningAccountOnly) {
  struct Case {
    const char* name;
    const char* row_state;
    int32_t setting;
    bool joins;
  } cases[] = {
      {"running, setting on", kRunStateRunning, 1, true},
      {"stopped", kRunStateStopped, 1, false},
      {"setting off", kRunStateRunning, 0, false},
  };
  WaitCountdownTicker ticker(1000);
  for (const Case& c : cases) {
    Reset();
    SetRowState(1, c.row_state);
    session_->settings.auto_heroes_war = c.setting;
    // Set beforehand so that its clearing shows even when no join follows.
    war().joined = 1;
    // Notice code 14 with empty lists.
    server_->Push(server_->Frame(kWar, "notify", "[14,[],[],[],[]]"));
    // The notice clears the flag; the join it sends sets it again.
    if (c.joins) {
      ASSERT_TRUE(Settled(1)) << c.name;
    } else {
      // Without a join, only the cleared flag shows the notice was handled.
      ASSERT_TRUE(WaitPumpingUntil([&] { return war().joined == 0; }, 10000)) << c.name;
    }
    // The notice has been handled; a join it started has been answered by the time its fiber
    // ends.
    ASSERT_TRUE(WaitForFibers()) << c.name;
    EXPECT_EQ(Sent(), c.joins ? std::vector<std::string>{"join_heroes_war"}
                              : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(war().joined, c.joins ? 1 : 0) << c.name;
  }
}

}  // namespace
