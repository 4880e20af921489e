// The treasure hunt, the tower and the arena against small models on the fake game server.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "automation/super_sport.h"
#include "automation/tower.h"
#include "automation/treasure_hunt.h"
#include "core/account_list.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/fiber.h"
#include "platform/wait_pumping.h"
#include "requests/player_requests.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// Module names as the fake server sees them; Sent and the answer registrations match requests
// against these exactly.
constexpr char kHunt[] = "Mod_TreasureHunt_Base";
constexpr char kTower[] = "Mod_Tower_Base";
constexpr char kArena[] = "Mod_SuperSport_Base";
constexpr char kPlayer[] = "Mod_Player_Base";

// Each test starts from an empty session list, a new fake server and one listed session "10001"
// whose link must open, so requests and logs from earlier tests never carry over; TearDown
// releases the sessions again.
class CompetitionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    server_->SetZeroReplies(true);
    session_ = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    session_->connection.player_id = "812";
    // Noon of the day GameDayStart(19000) returns, counted in seconds; the tower's timing cases
    // overwrite it for each case.
    session_->connection.server_time = GameDayStart(19000) + 12 * 3600;
  }
  void TearDown() override { ReleaseAllSessions(); }

  // Lists what was sent to one module, in order, as the action followed by its values unless they
  // are "[]": an "enter_level" with "[3]" gives "enter_level[3]", an "open_panel" with "[]" gives
  // just "open_panel".
  std::vector<std::string> Sent(const char* module) const {
    std::vector<std::string> sent;
    for (const FakeRequest& r : server_->Requests())
      if (r.module == module) sent.push_back(r.action + (r.values == "[]" ? "" : r.values));
    return sent;
  }

  SteppingWaitClock clock_{50};
  WaitCountdownTicker ticker_{50};
  // Collects the log text that the tests search and count in.
  RecordingLogBox log_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
};

// The hunt's server: level 3, a level that allows two rounds after each entry, the mode it was
// set to, and a reply code and gesture per round.
struct HuntModel {
  // The responders run on the server's thread while the tests write the model on theirs, so every
  // read and write of the fields takes this mutex.
  std::mutex mutex;
  int tries = 5;
  // Set to 2 by each enter_level and lowered by each counted challenge; the challenge reply
  // carries it, and after two rounds at 0 the first test expects a new open_panel and enter_level.
  int level_rounds = 0;
  // Echoed by every enter_level reply; set_challenge_mode changes it, so later entries report the
  // new mode.
  int mode = 5;
  // First value of each challenge reply; the refusing cases set 17 and expect the bag-full line
  // once per round.
  int code = 13;
  std::vector<int> gestures;  // the reply's gesture per round, in turn; 10 when used up
  bool live_forever = false;  // every round keeps tries and level state (a refusing server)
};

class TreasureHuntTest : public CompetitionsTest {
 protected:
  void SetUp() override {
    CompetitionsTest::SetUp();
    FakeGameServer& f = *server_;
    // Always level 3 in the panel's reply, which is why every entry is sent as enter_level[3].
    f.AnswerWith(kHunt, "open_panel", [&f](const FakeRequest&) {
      return FakeAnswer{FakeSend{f.Frame(kHunt, "open_panel", "[0,3,0,0]")}};
    });
    f.AnswerWith(kHunt, "enter_level", [this, &f](const FakeRequest&) {
      std::lock_guard lock(model_.mutex);
      model_.level_rounds = 2;
      return FakeAnswer{FakeSend{f.Frame(
          kHunt, "enter_level",
          "[0," + std::to_string(model_.mode) + "," + std::to_string(model_.tries) + ",2,0]")}};
    });
    f.AnswerWith(kHunt, "set_challenge_mode", [this, &f](const FakeRequest& r) {
      std::lock_guard lock(model_.mutex);
      // Reads the number after the opening bracket: values "[6]" give mode 6, and the reply
      // repeats it.
      model_.mode = std::stoi(r.values.substr(1));
      return FakeAnswer{FakeSend{f.Frame(kHunt, "set_challenge_mode",
                                         "[" + std::to_string(model_.mode) + "]")}};
    });
    f.AnswerWith(kHunt, "challenge", [this, &f](const FakeRequest&) {
      std::lock_guard lock(model_.mutex);
      // A refusing server keeps both counts, so only the routine's own bound can stop the rounds.
      if (!model_.live_forever) {
        --model_.tries;
        --model_.level_rounds;
      }
      // Gestures are handed out front first; once the list is empty every reply carries 10.
      int gesture = 10;
      if (!model_.gestures.empty()) {
        gesture = model_.gestures.front();
        model_.gestures.erase(model_.gestures.begin());
      }
      return FakeAnswer{FakeSend{f.Frame(
          kHunt, "challenge",
          "[" + std::to_string(model_.code) + ",0," + std::to_string(gesture) + ",0,0," +
              std::to_string(model_.tries) + "," + std::to_string(model_.level_rounds) +
              ",[],0,0]")}};
    });
    session_->player.level = 40;
    session_->settings.auto_treasure_hunt = 1;
    // The session's count starts at 10 while the model has 5; the first test expects 0 at the end,
    // so the count follows the server's replies.
    session_->activity.treasure_hunt.tries_left = 10;
  }

  HuntModel model_;
};

// Trace with 5 tries and 2 rounds per entry: rounds 2, 2 and 1 over three entries, the mode set
// only after the first entry because later entry replies already report 6, and five winning lines.
TEST_F(TreasureHuntTest, RoundsUntilTheTriesAreUsedEnteringTheLevelAgainWhenItCloses) {
  session_->settings.treasure_hunt_all_in = 1;
  session_->settings.treasure_hunt_fist = 2;
  RunTreasureHunt(*session_);
  const std::string round = "challenge[3,7,11]";
  EXPECT_EQ(Sent(kHunt), (std::vector<std::string>{
                             "open_panel", "enter_level[3]", "set_challenge_mode[6]", round, round,
                             "open_panel", "enter_level[3]", round, round, "open_panel",
                             "enter_level[3]", round}));
  EXPECT_EQ(session_->activity.treasure_hunt.tries_left, 0);
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"进入寻宝关卡") + "\r\n"), 3) << log_.text;
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"出拳胜利")), 5) << log_.text;
}

// With replies 12, 9 and 10 in turn, the second round sends 12, the first reply's gesture, and the
// third is back at 11 after the reply's 9.
TEST_F(TreasureHuntTest, RandomPlaysThePreviousRepliesGesture) {
  model_.tries = 3;
  model_.gestures = {12, 9, 10};
  RunTreasureHunt(*session_);
  std::vector<std::string> rounds;
  for (const std::string& s : Sent(kHunt))
    if (s.rfind("challenge", 0) == 0) rounds.push_back(s);
  EXPECT_EQ(rounds, (std::vector<std::string>{"challenge[3,7,11]", "challenge[3,7,12]",
                                              "challenge[3,7,11]"}));
}

// Both cases share one fixture, so requests, log and model are reset before each; with tries never
// falling, exactly 3 challenges, the model's tries, must still go out.
TEST_F(TreasureHuntTest, ARefusingOrSilentServerGetsNoMoreRoundsThanTheTries) {
  struct Case {
    const char* name;
    bool silent;
  } cases[] = {{"bag full every round", false}, {"no reply", true}};
  for (const Case& c : cases) {
    server_->ClearRequests();
    log_.text.clear();
    {
      std::lock_guard lock(model_.mutex);
      model_.tries = 3;
      model_.code = 17;
      model_.live_forever = true;
    }
    // The silent case also marks the level open in the session, and only its count of challenges
    // is checked.
    if (c.silent) {
      server_->Silence(kHunt, "challenge");
      session_->activity.treasure_hunt.level_open = 1;
    }
    RunTreasureHunt(*session_);
    EXPECT_EQ(server_->CountOf(kHunt, "challenge"), 3) << c.name;
    if (!c.silent) {
      EXPECT_EQ(CountOf(log_.text, Gbk(u8"出拳失败，背包满了")), 3) << c.name << log_.text;
    }
  }
}

// One level under the gate, against SetUp's 40: not even the panel is opened.
TEST_F(TreasureHuntTest, NothingBelowLevel36) {
  session_->player.level = 35;
  RunTreasureHunt(*session_);
  EXPECT_TRUE(Sent(kHunt).empty());
}

// One canned reply per tower request; the following tests count each challenge reply as a defeat,
// and sell mode 2 shows up as the trailing "1,1" of start_challenge.
class TowerTest : public CompetitionsTest {
 protected:
  void SetUp() override {
    CompetitionsTest::SetUp();
    server_->Reply(kTower, "get_tower_info", "[0,5,24,0,1,0,0]");
    server_->Reply(kPlayer, "get_player_war_cd_time", "[0]");
    server_->Reply(kTower, "start_challenge", "[0,[],0,0,0,0,0,0,0]");
    server_->Reply(kTower, "reset_layer", "[0,0,0,0]");
    server_->Reply(kTower, "start_auto_challenge", "[0]");
    session_->player.level = 50;
    session_->settings.auto_tower = 1;
    session_->settings.tower_max_defeats = 10;
    session_->settings.tower_sell_mode = 2;
  }
};

// With the hold at layer 25 set, the pass stops after the info and leaves 1200 in the tower_war
// countdown; with the hold off, the countdown cleared and sell mode 0, one war cool-down query
// precedes start_challenge[25,0,0].
TEST_F(TowerTest, OneChallengeAPassOrARestAtLayer25) {
  session_->settings.tower_hold_at_layer_25 = 1;
  RunTower(*session_);
  EXPECT_EQ(Sent(kTower), std::vector<std::string>{"get_tower_info"});
  EXPECT_EQ(session_->countdowns[CountdownSlot::tower_war], 1200);

  server_->ClearRequests();
  session_->countdowns[CountdownSlot::tower_war] = 0;
  session_->settings.tower_hold_at_layer_25 = 0;
  session_->settings.tower_sell_mode = 0;
  RunTower(*session_);
  EXPECT_EQ(Sent(kTower), (std::vector<std::string>{"get_tower_info", "start_challenge[25,0,0]"}));
  EXPECT_EQ(server_->CountOf(kPlayer, "get_player_war_cd_time"), 1);
}

// Six passes give six defeats; the seventh first resets the layer and restarts the automatic
// climb, the two start_auto_challenge[1,1] matching the two success lines, then asks the info
// again before challenging.
TEST_F(TowerTest, SixDefeatsInARowResetTheLayerFirst) {
  for (int pass = 0; pass < 6; ++pass) RunTower(*session_);
  EXPECT_EQ(session_->tower.defeats, 6);
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"六道挑战战败")), 6);
  server_->ClearRequests();
  RunTower(*session_);
  EXPECT_EQ(Sent(kTower), (std::vector<std::string>{
                              "get_tower_info", "reset_layer", "stop_auto_challenge",
                              "start_auto_challenge[1,1]", "start_auto_challenge[1,1]",
                              "get_tower_info", "start_challenge[25,1,1]"}));
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"刷新六道成功")), 1);
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"自动爬六道成功")), 2);

  // A reset that costs: only the challenge.
  server_->Reply(kTower, "get_tower_info", "[0,5,24,0,1,10,0]");
  server_->ClearRequests();
  RunTower(*session_);
  EXPECT_EQ(Sent(kTower), (std::vector<std::string>{"get_tower_info", "start_challenge[25,1,1]"}));
  // At the limit of defeats nothing more.
  session_->tower.defeats = 10;
  server_->ClearRequests();
  RunTower(*session_);
  EXPECT_TRUE(Sent(kTower).empty());
}

// A cool-down of 30 leaves only the info request and copies 30 into tower_war.
TEST_F(TowerTest, TheWarCoolDownHoldsTheChallengeBack) {
  server_->Reply(kPlayer, "get_player_war_cd_time", "[30]");
  RunTower(*session_);
  EXPECT_EQ(Sent(kTower), std::vector<std::string>{"get_tower_info"});
  EXPECT_EQ(session_->countdowns[CountdownSlot::tower_war], 30);

  // Another routine asks its own cool-down while the tower's query waits, and the server answers
  // the tower's query (30) before the other one (0): the tower's 30 holds the challenge back.
  server_->ClearRequests();
  session_->countdowns = Countdowns{};
  session_->countdowns[CountdownSlot::heroes_war] = 5;
  // Shared so every copy of the responder counts on the same integer; the first query gets no
  // answer until the second arrives, which is then answered with both frames, 30 first.
  auto count = std::make_shared<int>(0);  // touched on the server's thread only
  server_->AnswerWith(kPlayer, "get_player_war_cd_time", [this, count](const FakeRequest&) {
    if (++*count == 1) return FakeAnswer{};
    return FakeAnswer{FakeSend{server_->Frame(kPlayer, "get_player_war_cd_time", "[30]") +
                               server_->Frame(kPlayer, "get_player_war_cd_time", "[0]")}};
  });
  StartFiber([this] { RunTower(*session_); });
  // Waiting until the tower's query has reached the server fixes the order of the two queries
  // before the second fiber starts.
  ASSERT_TRUE(server_->WaitForRequest(kPlayer, "get_player_war_cd_time"));
  // The second query, with argument 23, must end with its own answer 0 in heroes_war, which was
  // set to 5 so the overwrite shows.
  StartFiber([this] { Player_get_player_war_cd_time(*session_, 23); });
  // Both fibers must have ended before the counts are read.
  ASSERT_TRUE(WaitForFibers());
  EXPECT_EQ(server_->CountOf(kPlayer, "get_player_war_cd_time"), 2);
  EXPECT_EQ(server_->CountOf(kTower, "start_challenge"), 0);
  EXPECT_EQ(session_->countdowns[CountdownSlot::tower_war], 30);
  EXPECT_EQ(session_->countdowns[CountdownSlot::heroes_war], 0);
}

// tower_timed gates the pass on the start time: at "20:00" the minute 19:59 sends nothing while
// 20:00 and 23:59 do, and level 44 sends nothing even at 21:00.
TEST_F(TowerTest, TheStartTimeAndTheLevelGateThePass) {
  struct Case {
    const char* name;
    const char* start;
    int level;
    int hour, minute;
    bool runs;
  } cases[] = {{"19:59", "20:00", 50, 19, 59, false}, {"20:00", "20:00", 50, 20, 0, true},
               {"23:59", "20:00", 50, 23, 59, true},  {"level 44", "20:00", 44, 21, 0, false},
               // A text without ":" names 00:00.
               {"2030 at 00:00", "2030", 50, 0, 0, true}, {"20 at 00:00", "20", 50, 0, 0, true}};
  session_->settings.tower_timed = 1;
  for (const Case& c : cases) {
    server_->ClearRequests();
    session_->settings.tower_start_time = c.start;
    session_->player.level = c.level;
    // Hour and minute become seconds past the day's start: 20:00 gives 72000.
    session_->connection.server_time = GameDayStart(19000) + c.hour * 3600 + c.minute * 60;
    RunTower(*session_);
    // A pass counts as run when anything at all was sent to the tower.
    EXPECT_EQ(!Sent(kTower).empty(), c.runs) << c.name;
  }
}

class ArenaTest : public CompetitionsTest {
 protected:
  void SetUp() override {
    CompetitionsTest::SetUp();
    session_->player.level = 50;
    session_->settings.auto_arena = 1;
    session_->settings.arena_level_margin = 3;
    session_->counters.arena_challenges_left = 5;
  }

  // Opponents of levels 30, 52, 53 and 40; two reports of the player against the 40 (rank 4).
  static std::string Open(int challenges_left) {
    std::string opponents =
        "[[1,1,0,30,\"甲\",0,0],[2,2,0,52,\"乙\",0,0],[3,3,0,53,\"丙\",0,0],[4,4,0,40,\"丁\",0,0]]";
    std::string reports = "[[0,0,812,\"\",4,\"\",4,0,0,\"\",0],[0,0,812,\"\",4,\"\",4,0,0,\"\",0]]";
    return "[9,0,100,0," + std::to_string(challenges_left) + ",0,0,0,0,0,0,0," + opponents + "," +
           reports + "]";
  }
};

// Of the four opponents only start_challenge[2], the level 52 one, is sent; the reply's 600
// becomes the arena countdown, coins go from 1000 to 1100 and challenges from 5 to 4.
TEST_F(ArenaTest, ChallengesTheLastOpponentWithinTheMarginAndFewReports) {
  server_->Reply(kArena, "open_super_sport", Open(5));
  server_->Reply(kArena, "start_challenge", "[0,4,600,[[6,100,0,[]]]]");
  session_->player.coins = 1000;
  RunSuperSport(*session_);
  EXPECT_EQ(Sent(kArena), (std::vector<std::string>{"open_super_sport", "start_challenge[2]"}));
  EXPECT_NE(log_.text.find(Gbk(u8"与[乙]竞技")), std::string::npos) << log_.text;
  EXPECT_NE(log_.text.find(Gbk(u8"竞技胜利,声望+6;铜钱+100;")), std::string::npos) << log_.text;
  EXPECT_EQ(session_->player.fame, 106);
  EXPECT_EQ(session_->player.coins, 1100);
  EXPECT_EQ(session_->counters.arena_challenges_left, 4);
  EXPECT_EQ(session_->countdowns[CountdownSlot::arena], 600);
  ASSERT_EQ(session_->arena_opponents.size(), 4u);
  // The two reports naming player 812 are counted on the fourth opponent.
  EXPECT_EQ(session_->arena_opponents[3].reports, 2);

  // The second pass, with the arena countdown still at 600, sends nothing.
  server_->ClearRequests();
  RunSuperSport(*session_);
  EXPECT_TRUE(Sent(kArena).empty());
}

// Open(0) ends the pass after the open; then a lost fight and a refusal each log their line, and
// the reply's third value sets the countdown, chosen here by whether the reply's first value is 0.
TEST_F(ArenaTest, NoChallengesLeftAfterTheOpenOrARefusal) {
  server_->Reply(kArena, "open_super_sport", Open(0));
  RunSuperSport(*session_);
  EXPECT_EQ(Sent(kArena), std::vector<std::string>{"open_super_sport"});

  struct Case {
    const char* reply;
    const char8_t* line;
  } cases[] = {{"[0,3,300,[[5,50,0,[]]]]", u8"竞技失败,声望+5;铜钱+50;"},
               {"[1,2,200,[]]", u8"无法竞技"}};
  for (const Case& c : cases) {
    server_->Reply(kArena, "open_super_sport", Open(5));
    server_->Reply(kArena, "start_challenge", c.reply);
    // Countdown and challenges are restored each case so the second case is not held back by the
    // first's countdown.
    session_->countdowns[CountdownSlot::arena] = 0;
    session_->counters.arena_challenges_left = 5;
    log_.text.clear();
    RunSuperSport(*session_);
    EXPECT_NE(log_.text.find(Gbk(c.line)), std::string::npos) << c.reply << log_.text;
    EXPECT_EQ(session_->countdowns[CountdownSlot::arena], c.reply[1] == '0' ? 300 : 200);
  }
}

}  // namespace
