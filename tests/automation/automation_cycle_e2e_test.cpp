// The automation pass over listed accounts on the fake game server: what each row's state lets
// a pass do, the routines in their order, passes that never overlap, and the day blocks.
#include "automation/automation_cycle.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/game_clock.h"
#include "core/game_data.h"
#include "core/main_timers.h"
#include "core/panel_refresh.h"
#include "core/protocol.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// A game day well after the epoch, and a time of that day in Unix seconds.
constexpr int64_t kDay = 20000;
// For example, At(kDay, 1, 2) is GameDayStart(kDay) + 3600 + 120, that is the game day's start
// plus 3720 s.
int64_t At(int64_t day, int hour, int minute) {
  return GameDayStart(day) + hour * 3600 + minute * 60;
}

struct Call {
  std::string account;
  std::string routine;
};

class AutomationCycleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    // Tests replace the run member of entries in the shared routine table, so the table is saved
    // here and restored in TearDown.
    saved_routines_ = CycleRoutines();
    server_ = std::make_unique<FakeGameServer>();
    server_->SetZeroReplies(true);
    // The cycle timer is registered so a pass can stop it and start it again; one test checks that
    // it is idle during routines.
    RegisterMainTimer(MainTimerId::kCycle, &cycle_timer_);
    InstallAutomation();
    g_panel_refreshers.account_info = [this](AccountSession& s) {
      calls_.push_back({s.connection.account_key, "refresh"});
    };
    // Every routine of the table records its call instead of playing; the last one, the
    // information panel's, stays and calls the refresher above.
    for (CycleRoutine& routine : CycleRoutines()) {
      // ShowAccountInfo keeps its own routine, so its call shows up as "refresh" through the panel
      // refresher.
      if (routine.name == "ShowAccountInfo") continue;
      // The name is copied into a std::string, so the recorded call does not depend on the table
      // entry's storage.
      routine.run = [this, name = std::string(routine.name)](AccountSession& s) {
        calls_.push_back({s.connection.account_key, name});
        // on_routine_ lets a test act in the middle of a pass, for example to stop or remove an
        // account or to ask for another pass.
        if (on_routine_) on_routine_(s, name);
      };
    }
    // The computer clock is fixed at 10:00 of kDay unless a test moves it.
    SetComputerClockSource([this] { return computer_now_; });
  }

  void TearDown() override {
    ReleaseAllSessions();
    CycleRoutines() = saved_routines_;
    g_panel_refreshers = {};
    g_main_timer_ticks = {};
    g_automation_hooks = {};
    g_cycle_minutes_text = nullptr;
    RegisterMainTimer(MainTimerId::kCycle, nullptr);
    SetComputerClockSource(nullptr);
    WaitPumping(0);
  }

  // Each call opens the next fake connection, and the tests count on listing order: the first
  // Online is connection 1, the second is connection 2, and so on.
  std::shared_ptr<AccountSession> Online(const std::string& key, std::u8string_view state) {
    auto s = ListFakeSession(key, *server_);
    EXPECT_TRUE(OpenFakeLink(*s, *server_));
    s->connection.player_id = "7" + key;
    SetRowState(IndexOfSession(*s), Gbk(state));
    return s;
  }

  // Runs one pass and serves events until it has ended.
  void Pass() {
    RunAutomationCycle();
    // A pass that is still running after 20 s fails the test.
    ASSERT_TRUE(WaitPumpingUntil([] { return !AutomationPassRunning(); }, 20000));
  }

  std::vector<std::string> CallsOf(const std::string& account) const {
    std::vector<std::string> names;
    for (const Call& c : calls_)
      if (c.account == account) names.push_back(c.routine);
    return names;
  }

  // This keeps the server's requests for one connection, in the order they were sent.
  std::vector<std::string> ActionsOn(int connection) const {
    std::vector<std::string> actions;
    for (const FakeRequest& r : server_->Requests())
      if (r.connection == connection) actions.push_back(r.action);
    return actions;
  }

  static std::vector<std::string> RoutineNames() {
    std::vector<std::string> names;
    for (const CycleRoutine& r : CycleRoutines()) names.emplace_back(r.name);
    return names;
  }

  std::vector<CycleRoutine> saved_routines_;
  std::unique_ptr<FakeGameServer> server_;
  QTimer cycle_timer_;
  RecordingLogBox log_;
  WaitCountdownTicker ticker_{20};
  std::vector<Call> calls_;
  std::function<void(AccountSession&, const std::string&)> on_routine_;
  int64_t computer_now_ = At(kDay, 10, 0);
};

TEST_F(AutomationCycleTest, EachRowStateGetsItsShareOfThePass) {
  // The routines of a running row, in their order.
  const std::vector<std::string> table = {
      "RunMultipleMission", "RunWorldBoss",       "RunHeroesWar",          "RunSendFlower",
      "RunClaimRewards",    "RunQzoneLoginGift",  "RunYellowGift",         "RunTravelEvent",
      "RunFeedPetAnimal",   "RunLuckyShop",       "RunResearchUpgrade",    "RunFactionIncense",
      "RunWorshipMars",     "RunFate",            "RunHerbGarden",         "RunGetPeach",
      "RunZodiac",          "RunRollCake",        "RunTreasureHunt",       "RunTakeBible",
      "RunRobTakeBible",    "RunTower",           "RunHeroMissions",       "RunSuperSport",
      "RunQuests",          "RunMissionPractice", "RunMaterialCollection", "RunPractice",
      "ShowAccountInfo"};
  // This guards the length, so a routine added to or dropped from the table fails here before the
  // order check.
  ASSERT_EQ(table.size(), 29u);

  Online("A", u8"正常运行");
  Online("B", u8"暂停运行");
  Online("C", u8"停止工作");
  Online("D", u8"连接断开");  // without auto-reconnect
  Online("E", u8"正常运行");
  bool timer_ran_during_pass = false;
  // This records whether the cycle timer was active during any routine call of the pass.
  on_routine_ = [&](AccountSession&, const std::string&) {
    timer_ran_during_pass = timer_ran_during_pass || cycle_timer_.isActive();
  };
  cycle_timer_.start(1000);
  Pass();

  // Every row with a usable link is refreshed: running, paused and stopped rows alike. Connection
  // 4, row D, gets no request.
  for (int link : {1, 2, 3, 5})
    EXPECT_EQ(ActionsOn(link), (std::vector<std::string>{"get_player_info", "get_game_assistant_info"}))
        << link;
  EXPECT_TRUE(ActionsOn(4).empty());

  std::vector<std::string> worked = {"refresh"};
  // A running row starts with a refresh and then runs the whole table. ShowAccountInfo shows up as
  // its refresh, so 30 calls are expected.
  for (const std::string& name : table) worked.push_back(name == "ShowAccountInfo" ? "refresh" : name);
  EXPECT_EQ(CallsOf("A"), worked);
  EXPECT_EQ(CallsOf("E"), worked);
  EXPECT_EQ(CallsOf("B"), std::vector<std::string>{"refresh"});
  EXPECT_EQ(CallsOf("C"), std::vector<std::string>{"refresh"});
  EXPECT_TRUE(CallsOf("D").empty());

  // The timer was stopped during the pass and restarted afterwards with 60000 ms, not the 1000 ms
  // it was started with.
  EXPECT_FALSE(timer_ran_during_pass);
  EXPECT_TRUE(cycle_timer_.isActive());
  EXPECT_EQ(cycle_timer_.interval(), 60000);
}

TEST_F(AutomationCycleTest, AnAccountStoppedOrRemovedMidwayEndsOnlyItsOwnSequence) {
  struct Case {
    const char* name;
    int at;  // the routine of A's sequence (counted from 1) that stops or removes it
    bool remove;
  } cases[] = {{"stopped at its 10th routine", 10, false}, {"removed at its 5th", 5, true}};
  for (const Case& c : cases) {
    ReleaseAllSessions();
    calls_.clear();
    auto a = Online("A", u8"正常运行");
    Online("E", u8"正常运行");
    int count = 0;
    on_routine_ = [&](AccountSession& s, const std::string&) {
      // Only A's routine calls are counted, so c.at means the position of the routine within A's
      // own sequence.
      if (s.connection.account_key != "A" || ++count != c.at) return;
      if (c.remove) {
        RemoveAccount(IndexOfSession(s));
      } else {
        SetRowState(IndexOfSession(s), Gbk(u8"停止工作"));
      }
    };
    Pass();
    on_routine_ = nullptr;
    const std::vector<std::string> a_calls = CallsOf("A");
    // For "stopped at its 10th routine" A has 11 calls: the refresh plus routines 1 to 10. The
    // last one is RoutineNames()[9], the routine during which it was stopped.
    ASSERT_EQ(a_calls.size(), static_cast<size_t>(c.at + 1)) << c.name;  // the refresh first
    EXPECT_EQ(a_calls.back(), RoutineNames()[static_cast<size_t>(c.at - 1)]) << c.name;
    // E still runs its full sequence of 29 routines plus the refresh, 30 calls in all.
    EXPECT_EQ(CallsOf("E").size(), RoutineNames().size() + 1) << c.name;
  }
}

TEST_F(AutomationCycleTest, RequestsDuringAPassGiveExactlyOneMorePassAfterIt) {
  // The scheduling timers are installed so that OnSecondTimer counts rows down and starts them
  // when they reach 0.
  InstallSchedulingTimers();
  auto a = Online("A", u8"暂停运行");
  auto b = Online("B", u8"暂停运行");
  SetRowTime(1, "0");
  SetRowTime(2, "0");
  bool asked = false;
  on_routine_ = [&](AccountSession& s, const std::string& name) {
    // The requests are made only once, in the middle of A's first pass.
    if (asked || s.connection.account_key != "A" || name != "RunLuckyShop") return;
    asked = true;
    RunAutomationCycle();   // the cycle timer's tick
    PostAutomationCycle();  // "开始工作" on another row
  };
  OnSecondTimer();  // both rows reach 0 in one tick
  EXPECT_EQ(RowState(1), Gbk(u8"正常运行"));
  EXPECT_EQ(RowState(2), Gbk(u8"正常运行"));
  ASSERT_TRUE(WaitPumpingUntil(
      [&] { return CallsOf("B").size() == 2 * (RoutineNames().size() + 1); }, 30000));
  // A further 300 ms shows that no third pass follows the two requests.
  WaitPumping(300);
  EXPECT_FALSE(AutomationPassRunning());

  const size_t per_pass = RoutineNames().size() + 1;
  EXPECT_EQ(CallsOf("A").size(), 2 * per_pass);
  // The second pass starts after the first has ended: every call of the first pass (the first
  // per_pass calls of each account) comes before every call of the second.
  size_t last_of_first = 0;
  size_t first_of_second = calls_.size();
  for (const char* key : {"A", "B"}) {
    size_t seen = 0;
    for (size_t i = 0; i < calls_.size(); ++i) {
      if (calls_[i].account != key) continue;
      if (++seen <= per_pass) {
        last_of_first = std::max(last_of_first, i);
      } else {
        first_of_second = std::min(first_of_second, i);
      }
    }
  }
  // The second pass cannot overlap the first: its earliest call comes after the first pass's
  // latest call.
  EXPECT_LT(last_of_first, first_of_second);
}

TEST_F(AutomationCycleTest, DayBlocksRunOncePerGameDayWhateverTheTimeZone) {
  // The reset block's requests in the order they are sent; get_rob_take_bible_cd_time, at index 6,
  // depends on intercepts being left.
  const std::vector<std::string> reset = {
      "get_world_boss_list", "get_multiple_mission_status", "get_heroes_open_time",
      "get_activity_info",   "get_yellow_day_award",        "open_take_bible",
      "get_rob_take_bible_cd_time", "get_tower_info",       "get_count"};
  const std::vector<std::string> refresh = {"get_player_info", "get_game_assistant_info"};
  auto with_refresh = [&](std::vector<std::string> block) {
    block.insert(block.end(), refresh.begin(), refresh.end());
    return block;
  };
  // The refresh after the block would overwrite the counters with the server's zeros.
  server_->Silence("Mod_Player_Base", "get_player_info");
  server_->Silence("Mod_Player_Base", "get_game_assistant_info");
  const char* old_tz = std::getenv("TZ");
  const std::string saved_tz = old_tz ? old_tz : "";
  for (const char* tz : {"UTC", "Asia/Shanghai"}) {
    setenv("TZ", tz, 1);
    // tzset() applies the new TZ to the local-time functions; the same times must give the same
    // blocks in both zones.
    tzset();
    // Intercepts left after the escort panel's reply: the block asks for the robbery cool-down.
    server_->Reply("Mod_TakeBible_Base", "open_take_bible", "[[],0,2,0,2,0,0,0,0]");
    ReleaseAllSessions();
    server_->ClearRequests();
    // The computer clock stands at 00:30 when the row is listed, earlier than the reset times
    // checked below.
    computer_now_ = At(kDay, 0, 30);  // listed before the day's reset
    auto s = Online("A", u8"正常运行");
    // The session's link is the last connection opened, so its number equals the server's
    // connection count.
    const int link = server_->ConnectionCount();
    // The nonzero counters make the reset's new values visible below.
    s->counters.intercepts_left = 2;
    s->counters.arena_challenges_left = 3;
    s->counters.zodiac_defeats = 4;
    s->tower.defeats = 5;
    s->activity.treasure_hunt.tries_left = 1;
    s->flags.hero_missions_done = 1;  // yesterday's hero missions all fought
    auto pass_at = [&](int64_t day, int hour, int minute) {
      server_->ClearRequests();
      s->connection.server_time = At(day, hour, minute);
      Pass();
      return ActionsOn(link);
    };

    // At 0:58 no block is due, so there is a refresh only; at 1:02 the reset block is sent.
    EXPECT_EQ(pass_at(kDay, 0, 58), refresh) << tz;
    EXPECT_EQ(pass_at(kDay, 1, 2), with_refresh(reset)) << tz;
    // These values come from the reset block itself, because the refresh that follows is silenced.
    EXPECT_EQ(s->counters.arena_challenges_left, 15) << tz;
    EXPECT_EQ(s->counters.zodiac_defeats, 0) << tz;
    EXPECT_EQ(s->tower.defeats, 0) << tz;
    EXPECT_EQ(s->activity.treasure_hunt.tries_left, 10) << tz;
    EXPECT_EQ(s->flags.zone_gift_available, 1) << tz;
    EXPECT_EQ(s->flags.hero_missions_done, 0) << tz;
    s->flags.hero_missions_done = 1;  // today's, until the next reset
    // At 1:04 of the same day the block is not sent again, and today's hero-mission flag stays
    // set.
    EXPECT_EQ(pass_at(kDay, 1, 4), refresh) << tz;
    EXPECT_EQ(s->flags.hero_missions_done, 1) << tz;
    // A reconnect keeps what the day has had.
    s->connection.link_state = "offline";
    // Even with an offline link and an earlier time (1:03), the day's block is not repeated, and
    // the running row still gets its refresh.
    EXPECT_EQ(pass_at(kDay, 1, 3), refresh) << tz;  // the row still reads running
    s->connection.link_state = "online";
    EXPECT_EQ(pass_at(kDay, 1, 8), refresh) << tz;
    // At 12:30 the noon block is sent: three requests.
    EXPECT_EQ(pass_at(kDay, 12, 30),
              with_refresh({"get_world_boss_list", "get_multiple_mission_status",
                            "get_heroes_open_time"}))
        << tz;
    // At 18:00 nothing is due, so there is a refresh only.
    EXPECT_EQ(pass_at(kDay, 18, 0), refresh) << tz;
    // The next game day, and no intercepts left: the rob cool-down is not asked.
    server_->Reply("Mod_TakeBible_Base", "open_take_bible", "[[],0,0,0,2,0,0,0,0]");
    std::vector<std::string> no_rob = reset;
    // With no intercepts left, index 6, get_rob_take_bible_cd_time, is dropped from the expected
    // block.
    no_rob.erase(no_rob.begin() + 6);
    EXPECT_EQ(pass_at(kDay + 1, 1, 2), with_refresh(no_rob)) << tz;
    // A first reset after noon counts as the noon block too.
    EXPECT_EQ(pass_at(kDay + 2, 13, 0), with_refresh(no_rob)) << tz;
    // An hour later on the same day nothing is due.
    EXPECT_EQ(pass_at(kDay + 2, 14, 0), refresh) << tz;
  }
  // An unset TZ is unset again rather than set to an empty string.
  if (saved_tz.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", saved_tz.c_str(), 1);
  }
  tzset();
}

TEST_F(AutomationCycleTest, ALinkThatCannotTakeRequestsGetsItsBlockInTheFirstPassAfterItCan) {
  // The row is listed before the reset time, and the server already reads 1:02.
  computer_now_ = At(kDay, 0, 30);
  auto s = Online("A", u8"连接断开");
  s->connection.server_time = At(kDay, 1, 2);
  Pass();
  // A disconnected row gets no requests, so its block is still owed.
  EXPECT_TRUE(ActionsOn(1).empty());
  SetRowState(1, Gbk(u8"正常运行"));
  s->connection.server_time = At(kDay, 3, 0);
  Pass();
  const std::vector<std::string> actions = ActionsOn(1);
  ASSERT_FALSE(actions.empty());
  // The owed reset block comes first in the first pass after the row runs again, even at 3:00.
  EXPECT_EQ(actions.front(), "get_world_boss_list");
}

// Each entry of the cycle's table runs its own routine: on an account that every routine would
// work, an entry's first request (or the information panel) tells which routine it ran.
class CycleTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    server_->SetZeroReplies(true);
    g_game_data = GameData();
    // Town 5 matches the player's town_key below.
    g_game_data.towns = ParseJson(R"({"5":[0,0,0,5]})");
    g_panel_refreshers.account_info = [this](AccountSession&) { ++panel_refreshes_; };
  }
  void TearDown() override {
    ReleaseAllSessions();
    g_panel_refreshers = {};
    g_game_data = GameData();
  }

  // A running account whose every routine has something to do.
  std::shared_ptr<AccountSession> Willing() {
    auto s = ListFakeSession("A", *server_);
    EXPECT_TRUE(OpenFakeLink(*s, *server_));
    s->connection.player_id = "812";
    // The server time 10:00 lies after the day's reset.
    s->connection.server_time = At(kDay, 10, 0);
    SetRowState(IndexOfSession(*s), kRunStateRunning);
    AccountSettings& t = s->settings;
    t.auto_multiple_mission = 1;
    t.world_boss_enabled = {1, 1, 1};
    t.auto_heroes_war = 1;
    t.auto_send_flowers = 1;
    t.auto_claim_awards = 1;
    t.auto_zone_sign_in = 1;
    t.auto_yellow_diamond_gift = 1;
    t.auto_travel_event = 1;
    t.auto_feed_pet = 1;
    t.auto_mystery_shop = 1;
    t.auto_research = 1;
    t.research_formations = 1;
    t.auto_faction_incense = 1;
    t.auto_worship_mars = 1;
    t.auto_fate_hunt = 1;
    t.auto_herb_garden = 1;
    t.auto_get_peach = 1;
    t.auto_zodiac = 1;
    t.peach_max_defeats = 5;
    t.auto_roll_cake = 1;
    t.auto_treasure_hunt = 1;
    t.auto_take_bible = 1;
    t.auto_rob_bible = 1;
    t.auto_tower = 1;
    t.tower_max_defeats = 5;
    t.auto_hero_missions = 1;
    t.auto_arena = 1;
    t.auto_main_quests = 1;
    t.auto_main_mission = 1;
    t.main_mission_id = 2001;
    t.main_mission_mode = 1;
    t.auto_practice = 1;
    t.material_collection = ParseJson("[[301,true,1]]");
    PlayerInfo& p = s->player;
    p.level = 100;
    p.power = 100;
    p.coins = 1000000;
    p.skill_points = 1000;
    p.town_key = 5;
    DailyCounters& c = s->counters;
    c.flowers_left = 1;
    c.travel_events_left = 1;
    c.pet_feeds_left = 1;
    c.faction_incense_left = 1;
    c.worship_incense_left = 1;
    c.fate_hunts_left = 1;
    c.peaches_left = 1;
    c.roll_cake_rolls_left = 1;
    c.escorts_left = 1;
    c.intercepts_left = 1;
    c.arena_challenges_left = 1;
    s->flags.salary_available = 1;
    s->flags.zone_gift_available = 1;
    s->flags.yellow_gift_available = 1;
    s->activity.treasure_hunt.tries_left = 1;
    ResearchEntry formation;
    formation.research_id = 3;
    formation.kind = 2;  // 阵法
    s->research = {formation};
    FarmlandEntry land;
    land.land_id = 1;
    s->farmlands = {land};
    return s;
  }

  std::unique_ptr<FakeGameServer> server_;
  SteppingWaitClock clock_{50};
  WaitCountdownTicker ticker_{20};
  RecordingLogBox log_;
  int panel_refreshes_ = 0;
};

TEST_F(CycleTableTest, EachEntryRunsItsOwnRoutine) {
  const struct {
    const char* name;
    const char* first;  // module.action, or "panel" for the information panel
  } entries[] = {
      {"RunMultipleMission", "Mod_MultipleMission_Base.open_multiple_mission"},
      {"RunWorldBoss", "Mod_WorldBoss_Base.get_world_boss_list"},
      {"RunHeroesWar", "Mod_HeroesWar_Base.open_heroes_war"},
      {"RunSendFlower", "Mod_SendFlower_Base.send_flower_ranking"},
      {"RunClaimRewards", "Mod_Player_Base.get_player_camp_salary"},
      {"RunQzoneLoginGift", "Mod_Qzone_Base.get_can_get_login_gift"},
      {"RunYellowGift", "Mod_YellowGift_Base.yellow_gift_info"},
      {"RunTravelEvent", "Mod_TravelEvent_Base.get_event_and_answer"},
      {"RunFeedPetAnimal", "Mod_PetAnimal_Base.feed_pet_animal"},
      {"RunLuckyShop", "Mod_Town_Base.enter_town"},
      {"RunResearchUpgrade", "Mod_Research_Base.research_upgrade"},
      {"RunFactionIncense", "Mod_Faction_Base.incense"},
      {"RunWorshipMars", "Mod_WorshipMars_Base.incense"},
      {"RunFate", "Mod_Fate_Base.get_fate_npc"},
      {"RunHerbGarden", "Mod_Farm_Base.get_herbs_seed"},
      {"RunGetPeach", "Mod_GetPeach_Base.peach_info"},
      {"RunZodiac", "Mod_Zodiac_Base.zodiac_info"},
      {"RunRollCake", "Mod_RollCake_Base.get_state"},
      {"RunTreasureHunt", "Mod_TreasureHunt_Base.open_panel"},
      {"RunTakeBible", "Mod_TakeBible_Base.get_take_bible_info"},
      {"RunRobTakeBible", "Mod_TakeBible_Base.close_take_bible"},
      {"RunTower", "Mod_Tower_Base.get_tower_info"},
      {"RunHeroMissions", "Mod_HeroMission_Base.get_hero_mission_list"},
      {"RunSuperSport", "Mod_SuperSport_Base.open_super_sport"},
      {"RunQuests", "Mod_Quest_Base.can_receive_quest"},
      {"RunMissionPractice", "Mod_Mission_Base.enter_mission"},
      {"RunMaterialCollection", "Mod_Item_Base.get_facture_reel_data"},
      {"RunPractice", "Mod_Player_Base.start_practice"},
      {"ShowAccountInfo", "panel"},
  };
  for (const auto& entry : entries) {
    ReleaseAllSessions();
    server_->ClearRequests();
    panel_refreshes_ = 0;
    auto s = Willing();
    // A name missing from the table fails here rather than crashing on run.
    CycleRoutine* routine = FindCycleRoutine(entry.name);
    ASSERT_NE(routine, nullptr) << entry.name;
    routine->run(*s);
    // The routine's work may go on after run returns, so it is waited for before the requests are
    // read.
    ASSERT_TRUE(WaitForFibers()) << entry.name;
    const std::vector<FakeRequest> sent = server_->Requests();
    // "nothing" stands for an entry that neither sent a request nor refreshed the panel.
    std::string first = "nothing";
    if (!sent.empty())
      first = sent.front().module + "." + sent.front().action;
    else if (panel_refreshes_ > 0)
      first = "panel";
    EXPECT_EQ(first, entry.first) << entry.name;
  }
}

TEST(CyclePeriod, TheBoxTextGivesThePeriod) {
  struct Case {
    const char* text;
    int ms;
  } cases[] = {{"1", 60000},      {"2", 120000},     {"0", 300000},
               {"-3", 300000},    {"abc", 300000},   {"", 300000},
               {"1440", 86400000}, {"99999999999", 86400000}};
  // The text is a count of minutes: "2" gives 120000 ms. Zero, negative, non-numeric and empty
  // text give 300000 ms. Values of 1440 and above are capped at 86400000 ms, a day.
  for (const Case& c : cases) EXPECT_EQ(CyclePeriodMs(c.text), c.ms) << c.text;
}

}  // namespace
