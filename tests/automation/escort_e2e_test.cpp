// The escort and the interception of escorts against a small escort model on the fake game
// server: escorts on the road with their details, robberies, the cool-down and the pushes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "automation/rob_take_bible.h"
#include "automation/take_bible.h"
#include "core/account_list.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "requests/take_bible_requests.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// Module name that every scripted reply and push is framed under; Sent() keeps only requests to
// this module.
constexpr char kBible[] = "Mod_TakeBible_Base";
// Fixed server time for the session; arrival values are set as offsets from it, so an own arrival
// of kNow + 1800 shows up as an arrival countdown of 1800.
constexpr int64_t kNow = 1700000000;

// One other player's escort on the road. EscortValues shows only id and envoy, while the detail
// reply carries id, level, robbed and limit; robbed equal to limit is the case the pass-over test
// expects to be skipped.
struct Escort {
  int id;
  int envoy;
  int level;
  int robbed;
  int limit;
};

// The server's side of the escort: what the responders answer, guarded because they run on
// the fake's thread.
struct EscortModel {
  // Every responder and every test write to the fields below takes this lock, because responders
  // run on the fake server's thread while the test thread changes the model.
  std::mutex mutex;
  std::vector<Escort> road;  // others' escorts
  int own_arrival = 0;       // 0: no own escort on the road
  // Sent in each open reply and lowered by one for each rob, so the first interception test sees 4
  // become 3.
  int intercepts = 4;
  // Returned by the cool-down reply; the interception test expects the rob cool-down countdown to
  // equal it.
  int cooldown = 600;
  // Each refresh raises envoy by one and takes 20 ingots. From 45 ingots, two refreshes leave 5
  // ingots and envoy 2, which the first escort test checks.
  int envoy = 0;
  int ingots = 45;
  // Before the reply to a detail request of this id, an open reply listing only the first
  // escort (another pass's open rebuilding the list).
  int shrink_before_detail_of = 0;
  // Before the reply to a detail request of this id, an arrival push naming this escort.
  int arrive_before_detail_of = 0;
  // Escort id named by the arrival push that arrive_before_detail_of triggers.
  int arriving = 0;
};

// Builds a seven-value escort row holding id and envoy with zeros after them. Escort 501 with
// envoy 1 gives "[501,1,0,0,0,0,0]".
std::string EscortValues(const Escort& e) {
  return "[" + std::to_string(e.id) + "," + std::to_string(e.envoy) + ",0,0,0,0,0]";
}

// Each test gets a fresh fake server and a session listed on it. Interception starts on for levels
// 40 to 100 with rob envoy -1, which lets the first interception test rob an envoy-2 escort.
class EscortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    server_->SetZeroReplies(true);
    // The responders are scripted before the session is listed and its link opened.
    Script();
    session_ = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    session_->connection.player_id = "812";
    // With the server time known, the arrival countdown is reckoned from kNow rather than from
    // this computer's clock.
    session_->connection.server_time = kNow;
    SetRowState(1, kRunStateRunning);
    AccountSettings& s = session_->settings;
    s.auto_rob_bible = 1;
    s.rob_bible_envoy = -1;
    s.rob_bible_min_level = 40;
    s.rob_bible_max_level = 100;
  }
  void TearDown() override {
    // Drops the clock source that one test installs, so it cannot leak into later tests.
    SetComputerClockSource(nullptr);
    ReleaseAllSessions();
  }

  // Returns the open reply body without its leading "[", which the caller adds. The own escort
  // comes first as a row for player 812, the session's player id, with own_arrival as its fourth
  // value. With no own escort and road {501 envoy 1}, the result is
  // "[[501,1,0,0,0,0,0]],0,4,1,2,0,0,0,0]".
  std::string OpenValues() {
    std::string group = "[";
    if (model_.own_arrival) group += "[812,3,0," + std::to_string(model_.own_arrival) + ",0,0,0]";
    // The comma goes in only once something follows the opening "[", so a lone escort or an empty
    // road gets no leading comma.
    for (const Escort& e : model_.road) group += (group.size() > 1 ? "," : "") + EscortValues(e);
    return group + "],0," + std::to_string(model_.intercepts) + ",1,2,0,0,0,0]";
  }

  // Responders built with AnswerWith read the model at answer time under its lock. The ones built
  // with Reply return fixed bodies.
  void Script() {
    FakeGameServer& f = *server_;
    f.AnswerWith(kBible, "open_take_bible", [this, &f](const FakeRequest&) {
      std::lock_guard lock(model_.mutex);
      return FakeAnswer{FakeSend{f.Frame(kBible, "open_take_bible", "[" + OpenValues())}};
    });
    f.AnswerWith(kBible, "get_player_take_bible", [this, &f](const FakeRequest& r) {
      std::lock_guard lock(model_.mutex);
      // Values look like "[501]". substr(1) gives "501]", and stoi stops at the bracket, yielding
      // 501.
      const int id = std::stoi(r.values.substr(1));
      FakeAnswer answer;
      // Sends an open reply listing only the first escort ahead of this detail. Tests use it to
      // imitate another pass's open rebuilding the list shorter while the walk is still running.
      if (id == model_.shrink_before_detail_of) {
        Escort first = model_.road.front();
        answer.push_back(FakeSend{f.Frame(kBible, "open_take_bible",
                                          "[[" + EscortValues(first) + "],0,4,1,2,0,0,0,0]")});
      }
      if (id == model_.arrive_before_detail_of)
        answer.push_back(FakeSend{f.Frame(
            kBible, "notify", "[28,[],[],[],[],[[" + std::to_string(model_.arriving) + "]]]")});
      // A detail frame is sent only for an id that is on the road, so a request for an unknown id
      // gets an empty answer.
      for (const Escort& e : model_.road) {
        if (e.id != id) continue;
        answer.push_back(FakeSend{f.Frame(
            kBible, "get_player_take_bible",
            "[" + std::to_string(e.id) + ",\"p\"," + std::to_string(e.level) + "," +
                std::to_string(e.robbed) + "," + std::to_string(e.limit) + ",\"\",0,0,0,0,0,\"\"]")});
      }
      return answer;
    });
    f.AnswerWith(kBible, "rob", [this, &f](const FakeRequest&) {
      std::lock_guard lock(model_.mutex);
      --model_.intercepts;
      // The 500 and 10 in this reply reappear in the success log text that the interception test
      // expects.
      return FakeAnswer{FakeSend{f.Frame(kBible, "rob", "[8,0,\"\",500,10,0,[],0,0]")}};
    });
    f.AnswerWith(kBible, "get_rob_take_bible_cd_time", [this, &f](const FakeRequest&) {
      std::lock_guard lock(model_.mutex);
      return FakeAnswer{FakeSend{f.Frame(kBible, "get_rob_take_bible_cd_time",
                                         "[" + std::to_string(model_.cooldown) + ",0]")}};
    });
    f.Reply(kBible, "get_take_bible_info", "[[],[],1,3,20,0,0,\"\",0]");
    // The ingots go first, then the envoy one better.
    f.AnswerWith(kBible, "refresh", [this, &f](const FakeRequest&) {
      std::lock_guard lock(model_.mutex);
      model_.ingots -= 20;
      ++model_.envoy;
      // Both frames travel in one send with the player-data update first, so the ingot count is
      // already updated when the refresh result is handled.
      return FakeAnswer{
          FakeSend{f.Frame("Mod_Player_Base", "update_player_data",
                           "[[[20," + std::to_string(model_.ingots) + "]]]") +
                   f.Frame(kBible, "refresh", "[8," + std::to_string(model_.envoy) + ",0]")}};
    });
    f.Reply(kBible, "start_take_bible", "[8]");
  }

  // Lists this module's requests as action plus values, leaving out "[]" values. This gives
  // "open_take_bible" but "get_player_take_bible[501]".
  std::vector<std::string> Sent() const {
    std::vector<std::string> sent;
    for (const FakeRequest& r : server_->Requests())
      if (r.module == kBible) sent.push_back(r.action + (r.values == "[]" ? "" : r.values));
    return sent;
  }

  // Sends a server-initiated notify frame that answers no request.
  void Push(const std::string& values) {
    server_->Push(server_->Frame(kBible, "notify", values));
  }

  SteppingWaitClock clock_{50};
  WaitCountdownTicker ticker_{50};
  RecordingLogBox log_;
  EscortModel model_;
  // Returned by the clock source that the unknown-server-clock test installs. Moving it moves that
  // account's notion of now.
  int64_t computer_now_ = kNow;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
};

// The open reply after the start names the own escort arriving at kNow + 1800, which sets the
// countdown that keeps the second run silent.
TEST_F(EscortTest, TheEscortRefreshesItsEnvoyWhileIngotsLastThenStarts) {
  model_.own_arrival = kNow + 1800;
  session_->settings.auto_take_bible = 1;
  session_->settings.take_bible_envoy = 3;
  session_->player.ingot = 45;
  session_->counters.escorts_left = 1;
  RunTakeBible(*session_);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"get_take_bible_info", "refresh", "refresh",
                                              "start_take_bible", "open_take_bible",
                                              "close_take_bible"}));
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"刷新使者成功！")), 2) << log_.text;
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"开始护送使者")), 1) << log_.text;
  EXPECT_EQ(session_->activity.envoy_level, 2);
  EXPECT_EQ(session_->player.ingot, 5);
  EXPECT_EQ(session_->counters.escorts_left, 2);
  EXPECT_EQ(session_->countdowns[CountdownSlot::escort_arrival], 1800);

  // On the road: nothing until it has arrived.
  server_->ClearRequests();
  RunTakeBible(*session_);
  EXPECT_TRUE(Sent().empty());
}

// Before the server has told its clock the panel's arrival is counted on this computer's clock:
// the account's own escort on the road is neither refreshed for nor started again.
TEST_F(EscortTest, AnEscortOnTheRoadWaitsWhileTheServerClockIsUnknown) {
  // With the server time reset below, arrival is counted against computer_now_.
  SetComputerClockSource([this] { return computer_now_; });
  session_->connection.server_time.reset();
  model_.own_arrival = kNow + 1800;
  session_->settings.auto_take_bible = 1;
  session_->settings.take_bible_envoy = 3;
  session_->player.ingot = 45;
  session_->counters.escorts_left = 1;

  TakeBible_open_take_bible(*session_);
  EXPECT_EQ(session_->countdowns[CountdownSlot::escort_arrival], 1800);
  server_->ClearRequests();
  RunTakeBible(*session_);
  EXPECT_TRUE(Sent().empty()) << ::testing::PrintToString(Sent());

  // Arrived by the computer's clock: the same account refreshes and starts.
  computer_now_ = kNow + 1800;
  TakeBible_open_take_bible(*session_);
  EXPECT_EQ(session_->countdowns[CountdownSlot::escort_arrival], 0);
  server_->ClearRequests();
  RunTakeBible(*session_);
  const std::vector<std::string> sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "refresh"), 2);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "start_take_bible"), 1);
}

TEST_F(EscortTest, TheEscortsOwnConditionsAndItsStartTime) {
  // sent is the exact request list expected for the case; it is empty when the run should send
  // nothing.
  struct Case {
    const char* name;
    int envoy;
    const char* start_time;  // nullptr: not timed
    int hour, minute;
    std::vector<std::string> sent;
  } cases[] = {
      {"envoy 0: no refresh", 0, nullptr, 12, 0,
       {"get_take_bible_info", "start_take_bible", "open_take_bible", "close_take_bible"}},
      {"before its time", 0, "23:00", 22, 59, {}},
      {"at its time", 0, "23:00", 23, 0,
       {"get_take_bible_info", "start_take_bible", "open_take_bible", "close_take_bible"}},
  };
  for (const Case& c : cases) {
    server_->ClearRequests();
    // Resets the arrival countdown and escorts_left for each case, so a start in one case does not
    // hold back the next.
    session_->countdowns[CountdownSlot::escort_arrival] = 0;
    session_->counters.escorts_left = 1;
    session_->settings.auto_take_bible = 1;
    session_->settings.take_bible_envoy = c.envoy;
    session_->settings.take_bible_timed = c.start_time ? 1 : 0;
    session_->settings.take_bible_start_time = c.start_time ? c.start_time : "";
    // Places the server time at the given hour and minute of one game day. At 22:59 with a 23:00
    // start time nothing is sent, and at 23:00 the escort starts.
    session_->connection.server_time = GameDayStart(19000) + c.hour * 3600 + c.minute * 60;
    RunTakeBible(*session_);
    EXPECT_EQ(Sent(), c.sent) << c.name;
  }
}

TEST_F(EscortTest, TheInterceptionRobsTheFirstEscortTheSettingsAllow) {
  model_.own_arrival = kNow + 100;
  // Escort 501 is level 39, under the minimum of 40, so only its detail is asked. Escort 502 at
  // level 45 is the first one allowed and is robbed.
  model_.road = {{501, 1, 39, 0, 2}, {502, 2, 45, 0, 2}};
  RunRobTakeBible(*session_);
  EXPECT_EQ(Sent(), (std::vector<std::string>{
                        "close_take_bible", "open_take_bible", "get_player_take_bible[501]",
                        "get_player_take_bible[502]", "rob[502]", "get_rob_take_bible_cd_time",
                        "close_take_bible"}));
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"拦截取经成功,获得铜币+500;声望+10;")), 1) << log_.text;
  EXPECT_EQ(session_->counters.intercepts_left, 3);
  EXPECT_EQ(session_->countdowns[CountdownSlot::rob_cooldown], 600);
  ASSERT_EQ(session_->activity.escorts.size(), 2u);  // the own escort is not listed
  EXPECT_EQ(session_->activity.escorts[1].level, 45);

  server_->ClearRequests();
  // With the 600-second cool-down running, a second pass sends nothing.
  RunRobTakeBible(*session_);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(EscortTest, EscortsTheSettingsDoNotAllowArePassedOver) {
  struct Case {
    const char* name;
    Escort escort;
    int rob_envoy;
    bool arrives_during_walk;  // an arrival push names it before its turn
    bool detail_asked;
  } cases[] = {
      {"robbed as often as its limit", {601, 1, 50, 2, 2}, -1, false, true},
      {"another envoy than wanted", {601, 1, 50, 0, 2}, 2, false, true},
      {"arrived during the walk", {601, 1, 50, 0, 2}, -1, true, false},
  };
  for (const Case& c : cases) {
    server_->ClearRequests();
    // Cleared on every case, so the loop does not depend on any cool-down an earlier case might
    // set.
    session_->countdowns[CountdownSlot::rob_cooldown] = 0;
    session_->settings.rob_bible_envoy = c.rob_envoy;
    {
      std::lock_guard lock(model_.mutex);
      model_.intercepts = 5;
      // Escort 600 at level 10 is below the minimum and is walked past first. The arrival push is
      // sent ahead of its detail reply, before escort 601's turn comes.
      model_.road = {{600, 0, 10, 0, 2}, c.escort};
      model_.arrive_before_detail_of = c.arrives_during_walk ? 600 : 0;
      model_.arriving = 601;
    }
    RunRobTakeBible(*session_);
    const std::vector<std::string> sent = Sent();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "get_player_take_bible[601]"),
              c.detail_asked ? 1 : 0)
        << c.name;
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "rob[601]"), 0) << c.name;
    // No target, intercepts left, no cool-down: the panel stays open for new escorts.
    EXPECT_EQ(sent.back().rfind("get_player_take_bible", 0), 0u) << c.name;
  }
}

TEST_F(EscortTest, AListRebuiltShorterDuringTheWalkEndsIt) {
  model_.intercepts = 5;
  model_.road = {{501, 1, 10, 0, 2}, {502, 1, 45, 0, 2}};
  // The list shrinks to escort 501 just before 502's detail arrives. The test expects 502 not to
  // be robbed and only one escort to remain listed.
  model_.shrink_before_detail_of = 502;
  RunRobTakeBible(*session_);
  const std::vector<std::string> sent = Sent();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "rob[502]"), 0);
  EXPECT_EQ(session_->activity.escorts.size(), 1u);
}

TEST_F(EscortTest, TheNewEscortPushAppendsAndRunsOnePass) {
  // A notify push whose fourth group lists new escorts 701 and 702.
  const std::string two_new = "[26,[],[],[[701,1,0,0,0,0,0],[702,2,0,0,0,0,0]],[],[]]";
  // Interception off: appended only.
  session_->settings.auto_rob_bible = 0;
  Push(two_new);
  ASSERT_TRUE(WaitPumpingUntil([&] { return session_->activity.escorts.size() == 2; }, 5000));
  EXPECT_EQ(session_->activity.escorts[0].player_id, 701);
  EXPECT_EQ(session_->activity.escorts[1].envoy, 2);
  // The push has been handled; a pass it started would have sent all it sends by its end.
  ASSERT_TRUE(WaitForFibers());
  EXPECT_TRUE(Sent().empty());

  struct Case {
    const char* name;
    std::string push;
    std::u8string_view row;
    // Number of open requests one push is expected to cause. A stopped account only appends the
    // escorts.
    int opens;
  } cases[] = {
      {"two escorts", two_new, u8"正常运行", 1},
      {"a filled player group before them",
       "[26,[[1,\"a\",2,\"b\",3,4,5]],[[9,\"x\",1]],[[703,1,0,0,0,0,0]],[],[]]", u8"正常运行",
       1},
      {"no escorts", "[26,[],[],[],[],[]]", u8"正常运行", 1},
      {"a stopped account", two_new, u8"停止工作", 0},
  };
  session_->settings.auto_rob_bible = 1;
  model_.intercepts = 5;
  // The road is empty, so each pass finds nothing to rob and ends after its open.
  model_.road = {};
  for (const Case& c : cases) {
    server_->ClearRequests();
    // Cleared so that the size check for the stopped account measures this push alone.
    session_->activity.escorts.clear();
    session_->countdowns[CountdownSlot::rob_cooldown] = 0;
    session_->counters.intercepts_left = 5;
    SetRowState(1, Gbk(c.row));
    Push(c.push);
    // Handled when the pass it starts has opened the panel, or when a stopped account has only
    // taken the escorts; a pass started either way has ended with the fibers.
    ASSERT_TRUE(WaitPumpingUntil(
        [&] {
          return c.opens ? server_->CountOf(kBible, "open_take_bible") >= 1
                         : session_->activity.escorts.size() == 2;
        },
        10000))
        << c.name;
    ASSERT_TRUE(WaitForFibers()) << c.name;
    EXPECT_EQ(server_->CountOf(kBible, "open_take_bible"), c.opens) << c.name;
    if (c.opens == 0) {
      EXPECT_EQ(session_->activity.escorts.size(), 2u) << c.name;
    }
  }
}

TEST_F(EscortTest, APushDuringARunningPassOnlyAppends) {
  model_.intercepts = 5;
  // The server pushes new escorts with every open: a pass must not start inside the pass.
  FakeGameServer& f = *server_;
  // Each open reply is preceded by a new-escort push. Exactly one open shows the push inside the
  // running pass did not start another pass.
  f.AnswerWith(kBible, "open_take_bible", [this, &f](const FakeRequest&) {
    std::lock_guard lock(model_.mutex);
    return FakeAnswer{FakeSend{f.Frame(kBible, "notify", "[26,[],[],[[801,1,0,0,0,0,0]],[],[]]") +
                               f.Frame(kBible, "open_take_bible", "[" + OpenValues())}};
  });
  RunRobTakeBible(*session_);
  // Gives a nested pass time to show up as a second open before counting.
  WaitPumping(500);
  EXPECT_EQ(server_->CountOf(kBible, "open_take_bible"), 1);
}

// A push that arrives while another routine of the account waits for its own reply.
TEST_F(EscortTest, APushInsideAnotherRequestsWaitRunsThePass) {
  model_.intercepts = 5;
  model_.road = {{502, 2, 45, 0, 2}};
  // The notify push reaches the session while get_player_info still waits for its own reply, which
  // is scripted to follow it.
  server_->Answer("Mod_Player_Base", "get_player_info",
                  {{FakeSend{server_->Frame(kBible, "notify", "[26,[],[],[],[],[]]")},
                    FakeSend{server_->ZeroFrame("Mod_Player_Base", "get_player_info"), 1, 300}}});
  RunRequest(*session_, "Mod_Player_Base", "get_player_info", RequestArgs({}));
  // The pass has to rob escort 502 (level 45) and then ask for the cool-down; waiting for that
  // request proves the pass ran inside the other request's wait.
  ASSERT_TRUE(server_->WaitForRequest(kBible, "get_rob_take_bible_cd_time")) << ::testing::PrintToString(Sent()) << log_.text;
  EXPECT_EQ(server_->CountOf(kBible, "rob"), 1);
}

}  // namespace
