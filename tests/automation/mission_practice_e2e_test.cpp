// The main-line mission pass (fights and sweeps with the sweep boxes), practice and the material
// collection, against the loopback game server with a small game model behind it and the
// loopback HTTP server holding the mission templates.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_cycle.h"
#include "automation/material_collection.h"
#include "automation/mission_practice.h"
#include "automation/practice.h"
#include "core/account_list.h"
#include "core/feature_guard.h"
#include "core/game_clock.h"
#include "core/game_data.h"
#include "core/main_timers.h"
#include "core/protocol.h"
#include "platform/wait_pumping.h"
#include "replies/events/mission_box_replies.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/fakes/http_test_server.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// Module names that the responders register under and that the replies are framed with.
constexpr char kMission[] = "Mod_Mission_Base";
constexpr char kPlayer[] = "Mod_Player_Base";
constexpr char kItem[] = "Mod_Item_Base";
constexpr char kBox[] = "Mod_MissionBox_Base";
constexpr char kSweep[] = "Mod_MissionPractice_Base";
// A single scene with one monster whose id 11 shows up as the first value of "fight_monster
// [11,0]" in Fight.
constexpr char kTemplate[] = R"({"scenes":[{"monsters":[{"id":11,"monster_id":7}]}]})";
constexpr int32_t kTown = 3;  // the player's latest town, and the town of every mission here

// Joins the parts with commas, adding nothing before the first part.
std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
  return text;
}

std::string N(int64_t n) { return std::to_string(n); }

// The server's side of the game. The responders run on the server's thread, the test reads and
// sets it between passes.
struct GameModel {
  // A reel material as ReelValues writes it: the item, the count per craft, the mission that drops
  // it, and how many are held. pickup_award raises held for the mission last entered.
  struct Material {
    int32_t item_id = 0;
    int32_t per_craft = 0;
    int32_t mission_id = 0;
    int32_t held = 0;
  };

  // Guards every field below, because the responders read them on the server thread while the test
  // changes them between passes.
  std::mutex mutex;
  int32_t power = 0;
  int32_t power_per_fight = 5;
  int32_t entered = 0;
  int32_t enter_code = 12;  // Mission.SUCCESS
  int32_t boxes = 0;
  // Kind and amount of a box award. Kinds 1 to 5 use up a waiting box; any other kind leaves the
  // count as it is.
  std::array<int32_t, 2> award = {1, 500};
  // Code and countdown for the sweep start. Code 0 is the success case, and in
  // SweepOpensAWaitingBoxFirst the 1800 ends up in the battle countdown.
  std::array<int32_t, 2> sweep_answer = {0, 1800};
  // When set, get_sections gets no answer at all.
  bool sections_silent = false;
  std::map<int32_t, std::vector<std::array<int32_t, 2>>> sections;  // by town: mission, status
  std::vector<Material> materials;
  bool reel_silent = false;
  // From this reel request on (counted from 1), the reel holds `replaced_materials`.
  int replace_reel_at = 0;
  std::vector<Material> replaced_materials;
  // Counts every reel request, silent ones included, and replace_reel_at is compared against it.
  int reel_requests = 0;
  // Run on the GUI thread when a mission is entered.
  std::function<void()> on_enter;
};

class MissionPracticeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  // Each test starts from a fresh server and session, with the row shown as running. Player id 812
  // is the id that the practice and sweep pushes name.
  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    SetRowState(IndexOfSession(*session_), Gbk(u8"正常运行"));
    session_->connection.player_id = "812";
    session_->player.nickname = "hero";
    session_->player.town_key = kTown;
    clock_.emplace(200);
    SetGameData();
    // One template for each mission in the game-data missions table. Mission 103 has none, and its
    // status 0 in SetUpSweep keeps it from being picked.
    for (const char* id : {"101", "102", "205", "301", "302", "303"}) ServeTemplate(id);
    Script();
  }
  // Sessions are released before the clock is reset, and the global game data is cleared last.
  void TearDown() override {
    ReleaseAllSessions();
    clock_.reset();
    g_game_data = GameData();
  }

  void SetGameData() {
    GameData& d = g_game_data;
    // Points the client URL at the loopback HTTP server, where ServeTemplate registers the mission
    // templates under "/assets/templet/mission/".
    d.client_url = http_.Url("/");
    // Every mission is in section 30, and section 30 is in town 3, so each mission resolves to
    // kTown.
    d.missions = ParseJson(R"({"101":[30],"102":[30],"205":[30],"301":[30],"302":[30],"303":[30]})");
    d.sections = ParseJson(R"({"30":[0,0,3]})");
    d.towns = ParseJson(R"({"3":[0,0,0,3]})");
    d.monsters = ParseJson(R"({"7":[7,"m"]})");
    // 5101 and 5103 share the second field 10003. 5102, with 1001, is the item that the "not a
    // material" case expects to be skipped.
    d.items = ParseJson(R"({"5101":["a",10003],"5102":["b",1001],"5103":["c",10003]})");
  }

  void ServeTemplate(const std::string& id) {
    http_.Handle("", "/assets/templet/mission/" + id + ".txt",
                 [](const HttpTestRequest&) { return HttpTestResponse::Text(kTemplate); });
  }

  // First element of a request's values, for example 3 from "get_sections [3]" or 301 from
  // "enter_mission [301]".
  static int32_t FirstValue(const FakeRequest& request) {
    return JsonToInt32(ParseJson(request.values).At(0).get());
  }

  // The material list sits in the fifth slot of the reply. For example, {5101, 2, 301, 5} becomes
  // [5101,2,"x",301,5].
  static std::string ReelValues(const std::vector<GameModel::Material>& materials) {
    std::vector<std::string> entries;
    for (const GameModel::Material& m : materials)
      entries.push_back("[" + N(m.item_id) + "," + N(m.per_craft) + ",\"x\"," + N(m.mission_id) +
                        "," + N(m.held) + "]");
    return "[0,0,0,0,[" + Join(entries) + "],0,0,0]";
  }

  void Script() {
    FakeGameServer& s = *server_;
    GameModel& m = model_;
    // Wraps a single framed reply; pickup_award and the player responders build their own answers
    // instead.
    const auto reply = [&s](const char* module, const char* action, const std::string& values) {
      return FakeAnswer{FakeSend{s.Frame(module, action, values)}};
    };
    // Answers with the model's missions of the requested town as [mission, status, 0, 0]. An empty
    // FakeAnswer sends nothing back, which is how the silent case is made.
    s.AnswerWith(kMission, "get_sections", [&, reply](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      if (m.sections_silent) return FakeAnswer{};
      std::vector<std::string> entries;
      for (const auto& e : m.sections[FirstValue(r)])
        entries.push_back("[" + N(e[0]) + "," + N(e[1]) + ",0,0]");
      return reply(kMission, "get_sections", "[[" + Join(entries) + "]]");
    });
    // Records the entered mission for pickup_award. on_enter is queued to the application object,
    // so it runs on the GUI thread during the client's event pumping and not on the server thread.
    s.AnswerWith(kMission, "enter_mission", [&, reply](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      m.entered = FirstValue(r);
      if (m.on_enter)
        QMetaObject::invokeMethod(QCoreApplication::instance(), m.on_enter, Qt::QueuedConnection);
      return reply(kMission, "enter_mission", "[" + N(m.enter_code) + "," + N(m.entered) + ",0,0,0,0]");
    });
    s.AnswerWith(kPlayer, "get_player_war_cd_time",
                 [reply](const FakeRequest&) { return reply(kPlayer, "get_player_war_cd_time", "[0]"); });
    s.AnswerWith(kPlayer, "get_player_info",
                 [&s](const FakeRequest&) { return FakeAnswer{FakeSend{s.ZeroFrame(kPlayer, "get_player_info")}}; });
    s.AnswerWith(kMission, "fight_monster", [reply](const FakeRequest&) {
      return reply(kMission, "fight_monster", "[0,0,0,[],[],[],[],[],0,12,0,0]");
    });
    s.AnswerWith(kMission, "rank_mission", [reply](const FakeRequest&) {
      return reply(kMission, "rank_mission", "[0,0,14,0,0,300,20,[],0]");
    });
    s.AnswerWith(kMission, "open_box",
                 [reply](const FakeRequest&) { return reply(kMission, "open_box", "[4,1500,[],10]"); });
    // One answer carries two frames: the player update with the new stamina in field 24, then the
    // award. For example, stamina 100 with 5 per fight reports 95, which
    // ShortMaterialIsFoughtForUntilEnoughIsHeld expects on the session.
    s.AnswerWith(kMission, "pickup_award", [&](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      // The fight costs its stamina and drops one of the materials of the mission fought.
      m.power = std::max(0, m.power - m.power_per_fight);
      for (GameModel::Material& material : m.materials)
        if (material.mission_id == m.entered) ++material.held;
      return FakeAnswer{FakeSend{s.Frame(kPlayer, "update_player_data", "[[[24," + N(m.power) + "]]]") +
                                 s.Frame(kMission, "pickup_award", "[18]")}};
    });
    s.AnswerWith(kBox, "get_state", [&, reply](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      return reply(kBox, "get_state", "[0," + N(m.boxes) + "]");
    });
    s.AnswerWith(kBox, "get_award", [&, reply](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      // Mirrors the reply cases: kinds 0 and 6 are logged as failures, while kinds 1 to 5 count as
      // an opened box.
      if (m.award[0] >= 1 && m.award[0] <= 5 && m.boxes > 0) --m.boxes;
      return reply(kBox, "get_award", "[" + N(m.award[0]) + "," + N(m.award[1]) + "]");
    });
    s.AnswerWith(kSweep, "start_practice", [&, reply](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      return reply(kSweep, "start_practice",
                   "[" + N(m.sweep_answer[0]) + "," + N(m.sweep_answer[1]) + ",0]");
    });
    s.AnswerWith(kItem, "get_facture_reel_data", [&, reply](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      ++m.reel_requests;
      if (m.reel_silent) return FakeAnswer{};
      // With replace_reel_at 2, the first request gets the old list and every later one gets
      // replaced_materials.
      const bool replaced = m.replace_reel_at > 0 && m.reel_requests >= m.replace_reel_at;
      return reply(kItem, "get_facture_reel_data",
                   ReelValues(replaced ? m.replaced_materials : m.materials));
    });
    // Player practice start is answered only by a practice_notify push, with no start_practice
    // reply.
    s.AnswerWith(kPlayer, "start_practice", [&s](const FakeRequest&) {
      return FakeAnswer{FakeSend{s.Frame(kPlayer, "practice_notify", "[77,812]")}};
    });
    s.AnswerWith(kPlayer, "get_practice_data", [reply](const FakeRequest&) {
      return reply(kPlayer, "get_practice_data", "[0,0,3600,0]");
    });
  }

  // Sets the same stamina on the session and in the model, so both the client's checks and the
  // model's costs per fight start from one number.
  void SetPower(int32_t power) {
    session_->player.power = power;
    std::lock_guard lock(model_.mutex);
    model_.power = power;
  }

  // "action values" of each request since the last call.
  std::vector<std::string> TakeRequests() {
    std::vector<std::string> out = server_->ActionsAndValues();
    server_->ClearRequests();
    return out;
  }

  // rfind at position 0 matches only a prefix, so "get_state" counts "get_state []" but never a
  // request that merely contains the text.
  static int CountOf(const std::vector<std::string>& requests, const std::string& prefix) {
    int n = 0;
    for (const std::string& r : requests) n += r.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  // Log lines are stored GBK-encoded, so the expected UTF-8 line is converted before comparing.
  static bool Holds(const std::vector<std::string>& lines, std::u8string_view line) {
    return std::find(lines.begin(), lines.end(), Gbk(line)) != lines.end();
  }

  // The sweep of the highest open mission, with the stamina 123 of which 100 stay.
  void SetUpSweep() {
    // Mode 2 with use-highest: 101 and 102 are open and 103 is not, so every expected sweep
    // targets 102. Two boxes wait.
    AccountSettings& s = session_->settings;
    s.auto_main_mission = 1;
    s.main_mission_use_highest = 1;
    s.main_mission_energy_reserve = 100;
    s.main_mission_mode = 2;
    SetPower(123);
    std::lock_guard lock(model_.mutex);
    model_.sections[kTown] = {{101, 1}, {102, 1}, {103, 0}};
    model_.boxes = 2;
  }

  // The battle countdown. A sweep start puts the answer's countdown here, and a nonzero value
  // stops the next run from sending anything ("sweep already running").
  int32_t& Battle() { return session_->countdowns[CountdownSlot::battle]; }

  RecordingLogBox log_;
  HttpTestServer http_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
  std::optional<SteppingWaitClock> clock_;
  WaitCountdownTicker ticker_{50};
  GameModel model_;
};

// One box is claimed, and its reply asks for the box count again. The counter ends at the model's
// remaining 1, and only then does the sweep start.
TEST_F(MissionPracticeTest, SweepOpensAWaitingBoxFirst) {
  SetUpSweep();
  RunMissionPractice(*session_);
  EXPECT_EQ(TakeRequests(),
            (std::vector<std::string>{"get_sections [3]", "get_state []", "get_award []",
                                      "get_state []", "start_practice [102,20,0]"}));
  EXPECT_EQ(session_->counters.mission_box_awards, 1);
  EXPECT_EQ(Battle(), 1800);
  const std::vector<std::string> logged = log_.TakeMessages();
  EXPECT_TRUE(Holds(logged, u8"开启扫荡宝箱,铜钱+500"));
  EXPECT_TRUE(Holds(logged, u8"开始扫荡"));
  EXPECT_FALSE(FeatureRunning(*session_, "mission"));

  // The battle countdown now holds 1800, so the second run sends nothing.
  RunMissionPractice(*session_);
  EXPECT_TRUE(TakeRequests().empty());
}

// Each case starts from default settings, a zero countdown and the model's success answers. Its
// change runs under the model lock.
TEST_F(MissionPracticeTest, SweepSettingsAndAnswers) {
  struct Case {
    const char* name;
    std::function<void(AccountSession&, GameModel&)> change;  // model locked
    std::vector<std::string> requests;
    std::vector<std::u8string> logged = {};  // among the lines
  } cases[] = {
      {"drops sold",
       [](AccountSession& s, GameModel& m) {
         s.settings.main_mission_sell_drops = 1;
         m.boxes = 0;
       },
       {"get_sections [3]", "get_state []", "start_practice [102,20,1]"}},
      {"fixed mission",
       [](AccountSession& s, GameModel& m) {
         s.settings.main_mission_use_highest = 0;
         s.settings.main_mission_id = 205;
         m.boxes = 0;
       },
       {"get_state []", "start_practice [205,20,0]"}},
      {"fixed mission 0",
       [](AccountSession& s, GameModel&) {
         s.settings.main_mission_use_highest = 0;
         s.settings.main_mission_id = 0;
       },
       {}},
      {"stamina at the reserve", [](AccountSession& s, GameModel&) { s.player.power = 100; }, {}},
      {"one above the reserve",
       [](AccountSession& s, GameModel& m) {
         s.player.power = 101;
         m.boxes = 0;
       },
       {"get_sections [3]", "get_state []", "start_practice [102,0,0]"}},
      {"negative reserve",
       [](AccountSession& s, GameModel& m) {
         s.settings.main_mission_energy_reserve = -2000000000;
         s.player.power = 2000000000;
         m.boxes = 0;
       },
       {"get_sections [3]", "get_state []", "start_practice [102,32765,0]"}},
      {"claim refused",
       [](AccountSession&, GameModel& m) { m.award = {0, 0}; },
       {"get_sections [3]", "get_state []", "get_award []", "start_practice [102,20,0]"},
       {u8"领取扫荡宝箱失败！", u8"开始扫荡"}},
      {"no open mission",
       [](AccountSession&, GameModel& m) { m.sections[kTown] = {{101, 0}}; },
       {"get_sections [3]"}},
      {"sweep already running", [](AccountSession& s, GameModel&) { s.countdowns[CountdownSlot::battle] = 5; }, {}},
      {"too little stamina",
       [](AccountSession&, GameModel& m) { m.sweep_answer = {1, 900}; m.boxes = 0; },
       {"get_sections [3]", "get_state []", "start_practice [102,20,0]"},
       {u8"体力不足，无法扫荡"}},
      {"bag full",
       [](AccountSession&, GameModel& m) { m.sweep_answer = {2, 900}; m.boxes = 0; },
       {"get_sections [3]", "get_state []", "start_practice [102,20,0]"},
       {u8"背包满了，无法扫荡"}},
      {"in practice",
       [](AccountSession&, GameModel& m) { m.sweep_answer = {3, 900}; m.boxes = 0; },
       {"get_sections [3]", "get_state []", "start_practice [102,20,0]"},
       {u8"扫荡中"}},
      {"too few ingots",
       [](AccountSession&, GameModel& m) { m.sweep_answer = {4, 900}; m.boxes = 0; },
       {"get_sections [3]", "get_state []", "start_practice [102,20,0]"},
       {u8"元宝不足"}},
  };
  for (const Case& c : cases) {
    session_->settings = AccountSettings();
    Battle() = 0;
    SetUpSweep();
    {
      std::lock_guard lock(model_.mutex);
      model_.award = {1, 500};
      model_.sweep_answer = {0, 1800};
      c.change(*session_, model_);
    }
    // Captured after the change, because "sweep already running" sets the countdown itself.
    const int32_t battle_before = Battle();
    RunMissionPractice(*session_);
    EXPECT_EQ(TakeRequests(), c.requests) << c.name;
    const std::vector<std::string> logged = log_.TakeMessages();
    for (const std::u8string& line : c.logged) EXPECT_TRUE(Holds(logged, line)) << c.name;
    bool refused = false;
    {
      std::lock_guard lock(model_.mutex);
      refused = model_.sweep_answer[0] != 0;
    }
    // A refused sweep (nonzero code) must leave the countdown untouched; only a code of 0 may set
    // it.
    if (refused) {
      EXPECT_EQ(Battle(), battle_before) << c.name;
    }
  }
}

// The stale 777 in the activity list must not be used when get_sections goes unanswered. The
// result is 0, and the full run stops after that one request.
TEST_F(MissionPracticeTest, UnansweredSectionsNeverOfferAnotherTownsMission) {
  SetUpSweep();
  session_->activity.sections = {{777, 1, 0, 0}};
  {
    std::lock_guard lock(model_.mutex);
    model_.sections_silent = true;
  }
  EXPECT_EQ(LastOpenMissionOfTown(*session_), 0);
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{"get_sections [3]"});

  session_->activity.sections = {{777, 1, 0, 0}};
  RunMissionPractice(*session_);
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{"get_sections [3]"});
}

// The start time is 22:30 in game time. Each case sets the server time to that many hours and
// minutes after the start of game day 20000, and expects a run from 22:30 through 23:59 but not at
// 0:00 or 22:29.
TEST_F(MissionPracticeTest, TimedSweepWaitsForItsGameTime) {
  SetUpSweep();
  session_->settings.main_mission_timed = 1;
  session_->settings.main_mission_start_time = "22:30";
  const int64_t day = 20000;
  struct Case {
    int hour;
    int minute;
    bool runs;
  } cases[] = {{0, 0, false}, {22, 29, false}, {22, 30, true}, {23, 59, true}};
  for (const Case& c : cases) {
    // Cleared each case, because a run that starts sets the countdown and would block the next
    // case.
    Battle() = 0;
    session_->connection.server_time = GameDayStart(day) + c.hour * 3600 + c.minute * 60;
    RunMissionPractice(*session_);
    EXPECT_EQ(!TakeRequests().empty(), c.runs) << c.hour << ":" << c.minute;
  }
}

// Mode 1 fights the fixed mission 205 one fight at a time. With stamina 20 and 10 per fight there
// are two fights down to 0. With 123, reserve 100 and 5 per fight, four fights bring it to 103,
// and no fifth fight is entered, since it would end at 98, below the reserve.
TEST_F(MissionPracticeTest, SingleFightsSpendTheStaminaAboveTheReserve) {
  struct Case {
    const char* name;
    int32_t power;
    int32_t reserve;
    int32_t per_fight;
    bool stop_during_first;
    int fights;
  } cases[] = {
      {"stamina runs out", 20, 0, 10, false, 2},
      {"reserve kept", 123, 100, 5, false, 4},
      {"row stopped during the first fight", 123, 100, 5, true, 1},
  };
  for (const Case& c : cases) {
    const int32_t row = IndexOfSession(*session_);
    SetRowState(row, Gbk(u8"正常运行"));
    AccountSettings& s = session_->settings;
    s.auto_main_mission = 1;
    s.main_mission_use_highest = 0;
    s.main_mission_id = 205;
    s.main_mission_energy_reserve = c.reserve;
    s.main_mission_mode = 1;
    SetPower(c.power);
    {
      std::lock_guard lock(model_.mutex);
      model_.power_per_fight = c.per_fight;
      model_.boxes = 2;
      // Cleared each case, so the row stop of the last case never carries over to an earlier one.
      model_.on_enter = nullptr;
      if (c.stop_during_first)
        model_.on_enter = [row] { SetRowState(row, Gbk(u8"停止工作")); };
    }
    RunMissionPractice(*session_);
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_EQ(CountOf(requests, "enter_mission [205]"), c.fights) << c.name;
    // Single fights never touch the sweep boxes, even with two waiting.
    EXPECT_EQ(CountOf(requests, "get_state"), 0) << c.name;
    EXPECT_EQ(CountOf(requests, "get_award"), 0) << c.name;
  }
}

// The first run starts practice, and the pushed notify sets practising and the 28800 countdown.
// While practising, a run only refreshes the data. With practice off and not practising, a run
// sends nothing.
TEST_F(MissionPracticeTest, PracticeIsStartedOrRefreshed) {
  session_->settings.auto_practice = 1;
  RunPractice(*session_);
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{"start_practice []"});
  EXPECT_EQ(session_->flags.practising, 1);
  EXPECT_EQ(session_->countdowns[CountdownSlot::practice], 28800);
  EXPECT_TRUE(Holds(log_.TakeMessages(), u8"开始修炼"));

  RunPractice(*session_);
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{"get_practice_data []"});

  session_->settings.auto_practice = 0;
  session_->flags.practising = 0;
  RunPractice(*session_);
  EXPECT_TRUE(TakeRequests().empty());
}

// Replies are dispatched straight to the handler, so get_award never reaches the model, and the
// model's 3 boxes stay as the count the follow-up get_state brings back.
TEST_F(MissionPracticeTest, BoxRepliesLogTheRewardAndAskForTheCount) {
  struct Case {
    const char* values;
    const char8_t* line;
    int get_states;
  } cases[] = {
      {"[1,500]", u8"开启扫荡宝箱,铜钱+500", 1},  {"[2,30]", u8"开启扫荡宝箱,阅历+30", 1},
      {"[3,7]", u8"开启扫荡宝箱,声望+7", 1},      {"[4,10]", u8"开启扫荡宝箱,体力+10", 1},
      {"[5,2]", u8"开启扫荡宝箱,金刚石+2", 1},    {"[0,0]", u8"领取扫荡宝箱失败！", 0},
      {"[6,100]", u8"领取扫荡宝箱失败！", 0},
  };
  {
    std::lock_guard lock(model_.mutex);
    model_.boxes = 3;
  }
  for (const Case& c : cases) {
    session_->counters.mission_box_awards = 9;
    DispatchMissionBoxReply(*session_, "get_award", ParseJson(c.values));
    ASSERT_TRUE(WaitForFibers(20000));  // the count is asked in the handler's fiber
    EXPECT_EQ(log_.TakeMessages(), std::vector<std::string>{Gbk(c.line)}) << c.values;
    EXPECT_EQ(TakeRequests().size(), static_cast<size_t>(c.get_states)) << c.values;
    // Awards 1 to 5 set the counter to the model's 3, while failures send nothing and leave the 9
    // placed before.
    EXPECT_EQ(session_->counters.mission_box_awards, c.get_states ? 3 : 9) << c.values;
  }
  // The second value of get_state is the box count, so [5,0] sets the counter to 0.
  DispatchMissionBoxReply(*session_, "get_state", ParseJson("[5,0]"));
  EXPECT_EQ(session_->counters.mission_box_awards, 0);
  session_->counters.mission_box_awards = 4;
  // Replies missing their second value change nothing and log nothing.
  DispatchMissionBoxReply(*session_, "get_state", ParseJson("[5]"));
  DispatchMissionBoxReply(*session_, "get_award", ParseJson("[1]"));
  EXPECT_EQ(session_->counters.mission_box_awards, 4);
  EXPECT_TRUE(log_.TakeMessages().empty());
  EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(MissionPracticeTest, SweepPushesOverTheLink) {
  // Both groups with entries: the decoder hands both one array, and the round walk keeps rounds.
  server_->Push(server_->Frame(kSweep, "notify",
                               "[5,[[3,0,7,[[812,120]],[],0]],[[100,0,20,[],[],0,0,0,0]],0,0]"));
  // The second push carries the 600 that the wait looks for in the battle countdown. The first one
  // yields both logged lines, with 812 as the session's player id and therefore the nickname hero.
  server_->Push(server_->Frame(kSweep, "notify", "[7,[],[],600,0]"));
  ASSERT_TRUE(WaitPumpingUntil([&] { return Battle() == 600; }, 5000));
  EXPECT_EQ(log_.TakeMessages(),
            (std::vector<std::string>{Gbk(u8"第3轮扫荡,剩余:7轮"), Gbk(u8"[hero]经验+120;")}));
}

// Requests of one fight in order. The 11 is the monster id from kTemplate.
std::vector<std::string> Fight(int32_t mission) {
  return {"enter_mission [" + std::to_string(mission) + "]",
          "get_player_war_cd_time [13]",
          "fight_monster [11,0]",
          "rank_mission []",
          "open_box []",
          "pickup_award []"};
}

// Takes the left list by value and appends the right one, so the expected request lists can be
// built inline.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Entries are [reel, flag, count]. Only reel 5001 is ever requested in the expected lists, and its
// count 3 times the per-craft 2 of material 5101 makes 6 the amount held that is enough.
constexpr char kWantedReels[] = "[[5001,true,3],[5002,false,1],[5003,true]]";

// Five are held against the 6 needed, so mission 301 is fought once. The drop raises held to 6,
// the reel is asked for again, and the collection stops there.
TEST_F(MissionPracticeTest, ShortMaterialIsFoughtForUntilEnoughIsHeld) {
  session_->settings.material_collection = ParseJson(kWantedReels);
  SetPower(100);
  {
    std::lock_guard lock(model_.mutex);
    model_.sections[kTown] = {{301, 1}, {302, 1}};
    model_.materials = {{5101, 2, 301, 5}};
  }
  RunMaterialCollection(*session_);
  EXPECT_EQ(TakeRequests(),
            (std::vector<std::string>{"get_facture_reel_data [5001]", "get_sections [3]"} +
             Fight(301) + std::vector<std::string>{"get_facture_reel_data [5001]"}));
  const std::vector<std::string> logged = log_.TakeMessages();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), Gbk(u8"收集材料")), 1);
  // 100 minus the model's 5 per fight.
  EXPECT_EQ(session_->player.power, 95);
  EXPECT_FALSE(FeatureRunning(*session_, "mission"));
}

TEST_F(MissionPracticeTest, MaterialCollectionCases) {
  using Material = GameModel::Material;
  struct Case {
    const char* name;
    const char* setting;
    int32_t power;
    std::vector<Material> materials;
    std::function<void(GameModel&)> change;  // model locked
    std::vector<std::string> requests;
  } cases[] = {
      {"enough held", kWantedReels, 100, {{5101, 2, 301, 6}}, nullptr,
       {"get_facture_reel_data [5001]"}},
      {"not a material", kWantedReels, 100, {{5102, 2, 301, 0}}, nullptr,
       {"get_facture_reel_data [5001]"}},
      {"item not in the table", kWantedReels, 100, {{5999, 2, 301, 0}}, nullptr,
       {"get_facture_reel_data [5001]"}},
      // Its town lists no 303: the town's last mission once, then the next material.
      {"mission not listed", kWantedReels, 100, {{5101, 2, 303, 0}}, nullptr,
       std::vector<std::string>{"get_facture_reel_data [5001]", "get_sections [3]"} + Fight(302)},
      {"stamina 4", kWantedReels, 4, {{5101, 2, 301, 0}}, nullptr, {}},
      {"default setting", "{  }", 100, {{5101, 2, 301, 0}}, nullptr, {}},
      {"all disabled", "[[5001,false,3],[5001,1,3]]", 100, {{5101, 2, 301, 0}}, nullptr, {}},
      // The first fight spends the last stamina: the second material waits for the next run.
      {"stamina runs out", kWantedReels, 5, {{5101, 2, 301, 3}, {5103, 1, 302, 0}}, nullptr,
       std::vector<std::string>{"get_facture_reel_data [5001]", "get_sections [3]"} + Fight(301) +
           std::vector<std::string>{"get_facture_reel_data [5001]"}},
      {"silent reel request", kWantedReels, 100, {{5101, 2, 301, 0}},
       [](GameModel& m) { m.reel_silent = true; }, {"get_facture_reel_data [5001]"}},
      // The reel data comes back without the material: the reel is left.
      {"material gone", kWantedReels, 100, {{5101, 2, 301, 0}, {5103, 1, 302, 0}},
       [](GameModel& m) {
         m.replace_reel_at = 2;
         m.replaced_materials = {{5103, 1, 302, 0}};
       },
       std::vector<std::string>{"get_facture_reel_data [5001]", "get_sections [3]"} + Fight(301) +
           std::vector<std::string>{"get_facture_reel_data [5001]"}},
  };
  // Every case rebuilds the model's town, materials and reel counters, so a silent or replaced
  // reel never leaks into the next case.
  for (const Case& c : cases) {
    session_->settings.material_collection = ParseJson(c.setting);
    // What an earlier reel left must never be fought for.
    session_->activity.facture_reel.materials = {{5101, 2, 301, 0}};
    SetPower(c.power);
    {
      std::lock_guard lock(model_.mutex);
      model_.sections[kTown] = {{301, 1}, {302, 1}};
      model_.materials = c.materials;
      model_.reel_silent = false;
      model_.replace_reel_at = 0;
      model_.reel_requests = 0;
      if (c.change) c.change(model_);
    }
    RunMaterialCollection(*session_);
    EXPECT_EQ(TakeRequests(), c.requests) << c.name;
  }
}

// Enter code 3 is not the success code 12, so no fight takes place and the stamina stays at 100.
TEST_F(MissionPracticeTest, MissionThatCannotBeEnteredIsTriedAtMostFortyTimes) {
  session_->settings.material_collection = ParseJson(kWantedReels);
  SetPower(100);
  {
    std::lock_guard lock(model_.mutex);
    model_.sections[kTown] = {{301, 1}};
    model_.materials = {{5101, 2, 301, 0}, {5103, 1, 301, 0}};
    model_.enter_code = 3;
  }
  RunMaterialCollection(*session_);
  const std::vector<std::string> requests = TakeRequests();
  // Forty for each of the two materials.
  EXPECT_EQ(CountOf(requests, "enter_mission [301]"), 80);
  // Without a pickup no stamina is spent.
  EXPECT_EQ(session_->player.power, 100);
}

// Holding the "mission" feature makes both passes send nothing. The guard is released when it
// leaves scope at the end of the test.
TEST_F(MissionPracticeTest, MissionPassesWaitWhileTheQuestsFight) {
  SetUpSweep();
  session_->settings.material_collection = ParseJson(kWantedReels);
  {
    std::lock_guard lock(model_.mutex);
    model_.materials = {{5101, 2, 301, 0}};
  }
  FeatureGuard quests(*session_, "mission");
  ASSERT_TRUE(quests);
  RunMissionPractice(*session_);
  RunMaterialCollection(*session_);
  EXPECT_TRUE(TakeRequests().empty());
}

// Only the three routines under test keep their work, and every other routine becomes a no-op. The
// clock source fixes the computer time at 10:00 on game day 20000.
TEST_F(MissionPracticeTest, CyclePassRunsThemInItsOrder) {
  QTimer cycle_timer;
  // Every other routine of the pass does nothing here; the table is put back however this ends.
  struct Restore {
    std::vector<CycleRoutine> saved = CycleRoutines();
    ~Restore() {
      CycleRoutines() = saved;
      RegisterMainTimer(MainTimerId::kCycle, nullptr);
      SetComputerClockSource(nullptr);
    }
  } restore;
  for (CycleRoutine& routine : CycleRoutines()) {
    if (routine.name == "RunMissionPractice" || routine.name == "RunMaterialCollection" ||
        routine.name == "RunPractice")
      continue;
    routine.run = [](AccountSession&) {};
  }
  // Registers a local timer as the cycle timer; Restore unregisters it when the test ends.
  RegisterMainTimer(MainTimerId::kCycle, &cycle_timer);
  SetComputerClockSource([] { return GameDayStart(20000) + 10 * 3600; });

  SetUpSweep();
  session_->settings.auto_practice = 1;
  session_->settings.material_collection = ParseJson(kWantedReels);
  {
    std::lock_guard lock(model_.mutex);
    // With no boxes and the 6 already held, the pass sends no award claim and starts no fight, so
    // each routine shows up with only its first requests.
    model_.boxes = 0;
    model_.materials = {{5101, 2, 301, 6}};
  }
  // The pass refreshes the player first; silent here, so the stamina stays the model's.
  server_->Silence(kPlayer, "get_player_info");
  server_->Silence(kPlayer, "get_game_assistant_info");
  RunAutomationCycle();
  // Of the stepping clock, which every fiber's wait moves on as well.
  ASSERT_TRUE(WaitPumpingUntil([] { return !AutomationPassRunning(); }, 3600 * 1000));
  std::vector<std::string> modules;
  // The refresh requests are left out, so only the routines' requests are compared in their order.
  for (const FakeRequest& r : server_->Requests())
    if (r.action != "get_player_info" && r.action != "get_game_assistant_info")
      modules.push_back(r.module + " " + r.action);
  // The sweep comes first, then the reel check, then practice.
  EXPECT_EQ(modules, (std::vector<std::string>{
                         "Mod_Mission_Base get_sections", "Mod_MissionBox_Base get_state",
                         "Mod_MissionPractice_Base start_practice",
                         "Mod_Item_Base get_facture_reel_data", "Mod_Player_Base start_practice"}));
}

}  // namespace
