// Fate hunting and the travel-event replies against the loopback game server.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "automation/fate.h"
#include "core/account_list.h"
#include "core/feature_guard.h"
#include "core/protocol.h"
#include "platform/wait_pumping.h"
#include "replies/character/travel_event_replies.h"
#include "requests/travel_event_requests.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// Module key for the fate requests; the fake server's replies, silences and counts are all looked
// up by module and action together.
constexpr char kFate[] = "Mod_Fate_Base";
constexpr char kTravel[] = "Mod_TravelEvent_Base";

// Each test gets a new fake server and a session keyed "10001" joined to it over a fake link.
// Sessions are released before and after each test so no earlier session is still listed.
class LinkedSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *server_);
    // ASSERT here stops the test before any request is sent if the link could not be opened.
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    session_->connection.player_id = "812";
  }
  void TearDown() override { ReleaseAllSessions(); }

  Bytes Frame(const char* module, const char* action, const std::string& values) const {
    return server_->Frame(module, action, values);
  }

  // Tests read ticker_.expired() for waits that ran out. It stays 0 when every request was
  // answered, and the silent-list test expects 1.
  SteppingWaitClock clock_{20};
  WaitCountdownTicker ticker_{20};
  RecordingLogBox log_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
};

class FateTest : public LinkedSessionTest {
 protected:
  // The NPC list has ids 1, 3 and 5, and the hunt is expected to appoint 3. The temporary fates
  // have values 3, 12 and 9, so 101 and 103 are sold and 102 is kept.
  void SetUp() override {
    LinkedSessionTest::SetUp();
    session_->settings.auto_fate_hunt = 1;
    session_->counters.fate_hunts_left = 1;
    server_->Reply(kFate, "get_fate_npc", "[0,[[1,1,0,0,0],[3,1,0,0,0],[5,0,0,0,0]]]");
    server_->Reply(kFate, "get_temp_fate", "[[[101,3],[102,12],[103,9]]]");
    server_->Reply(kFate, "appoint_fate_npc", "[]");
    server_->Reply(kFate, "sale_temp_fate", "[]");
  }
};

TEST_F(FateTest, HuntsWithTheBestNpcAndSellsTheLowFates) {
  RunFate(*session_);
  // Each low fate goes in its own sale request. The next sale is sent only after the previous
  // sale's reply.
  EXPECT_EQ(server_->ActionsAndValues(),
            (std::vector<std::string>{"get_fate_npc []", "appoint_fate_npc [3]", "get_temp_fate []",
                                      "sale_temp_fate [[[101]]]", "sale_temp_fate [[[103]]]"}));
  EXPECT_EQ(ticker_.expired(), 0);
}

// A negative hunt count is treated like zero. Any switch value other than 1 is not exercised.
TEST_F(FateTest, NothingWithoutHuntsOrSwitch) {
  struct Case {
    const char* what;
    int32_t on;
    int32_t hunts;
  } cases[] = {{"no hunts left", 1, 0}, {"switched off", 0, 1}, {"hunts below 0", 1, -1}};
  for (const Case& c : cases) {
    session_->settings.auto_fate_hunt = c.on;
    session_->counters.fate_hunts_left = c.hunts;
    RunFate(*session_);
    // Requests go out asynchronously, so the loop pumps for a while before it counts; otherwise a
    // late request would be missed.
    WaitPumping(100);
    EXPECT_EQ(server_->RequestCount(), 0u) << c.what;
  }
}

// A new session has never heard of an NPC; the hunt still names a real one.
TEST_F(FateTest, SilentNpcListHuntsWithTheFirstNpc) {
  // With no reply to the NPC list, the hunt falls back to NPC 1. The wait that went unanswered
  // shows up as one expired countdown.
  server_->Silence(kFate, "get_fate_npc");
  RunFate(*session_);
  const std::vector<std::string> records = server_->ActionsAndValues();
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[1], "appoint_fate_npc [1]");
  EXPECT_EQ(ticker_.expired(), 1);
}

TEST_F(FateTest, ShorterListPushedDuringTheWalkEndsIt) {
  // The reply to the first sale carries, before its own frame, a pushed fate list that holds only
  // id 200 (value 3). The walk then ends after selling 101, and neither 103 nor 200 is sold.
  server_->Answer(kFate, "sale_temp_fate",
                  {{FakeSend{Frame(kFate, "get_temp_fate", "[[[200,3]]]") +
                             Frame(kFate, "sale_temp_fate", "[]")}}});
  RunFate(*session_);
  EXPECT_EQ(server_->ActionsAndValues(),
            (std::vector<std::string>{"get_fate_npc []", "appoint_fate_npc [3]", "get_temp_fate []",
                                      "sale_temp_fate [[[101]]]"}));
}

class TravelEventTest : public LinkedSessionTest {};

TEST_F(TravelEventTest, ActivityInformationGivesEventsLeftAndCoolDown) {
  // Events left is the second value minus the first, 5 - 2 = 3; the third value is the cool-down.
  server_->Reply(kTravel, "get_activity_info", "[2,5,300,0]");
  TravelEvent_get_activity_info(*session_);
  EXPECT_EQ(session_->counters.travel_events_left, 3);
  EXPECT_EQ(session_->countdowns[CountdownSlot::travel_event], 300);
  // Differences beyond 32 bits wrap like every stored reply number.
  server_->Reply(kTravel, "get_activity_info", "[-2147483648,2147483647,0,0]");
  TravelEvent_get_activity_info(*session_);
  EXPECT_EQ(session_->counters.travel_events_left, -1);
}

TEST_F(TravelEventTest, OfferedEventIsAnsweredWithItsFirstAnswer) {
  struct Case {
    const char* what;
    std::string event;
    std::string answer;
  } cases[] = {
      {"two answers", Gbk(u8"[77,\"事件\",[[11,\"甲\",\"乙\"],[12,\"丙\",\"丁\"]],0]"),
       "answer_travel_event [77,11]"},
      {"no answers", Gbk(u8"[77,\"事件\",[],0]"), "answer_travel_event [77,0]"},
  };
  // This reply is shared by both cases. Its 1 and 5 give 4 events left, and 600 becomes the
  // countdown.
  server_->Reply(kTravel, "answer_travel_event", Gbk(u8"[\"获得铜钱100\",[],1,5,600,0]"));
  for (const Case& c : cases) {
    // Requests and log are cleared so each case is judged only on what it sent and logged.
    server_->ClearRequests();
    log_.text.clear();
    server_->Reply(kTravel, "get_event_and_answer", c.event);
    TravelEvent_get_event_and_answer(*session_);
    EXPECT_EQ(server_->ActionsAndValues(),
              (std::vector<std::string>{"get_event_and_answer []", c.answer}))
        << c.what;
    // The log line starts with the account key in brackets, followed by the text from the first
    // value of the answer reply.
    EXPECT_NE(log_.text.find(Gbk(u8"[10001]仙旅奇缘,获得铜钱100")), std::string::npos) << c.what;
    EXPECT_EQ(session_->counters.travel_events_left, 4) << c.what;
    EXPECT_EQ(session_->countdowns[CountdownSlot::travel_event], 600) << c.what;
  }
  EXPECT_EQ(ticker_.expired(), 0);
}

// A server that offers the next event with every answer gets one answer per request.
TEST_F(TravelEventTest, EventsOfferedWhileAnAnswerWaitsAreNotAnswered) {
  const std::string event = Gbk(u8"[77,\"事件\",[[11,\"甲\",\"乙\"]],0]");
  server_->Reply(kTravel, "get_event_and_answer", event);
  // The responder runs on the server's thread, so the mutex guards the counter it shares with the
  // test.
  std::mutex mutex;
  int answers = 0;
  FakeGameServer& server = *server_;
  server_->AnswerWith(kTravel, "answer_travel_event", [&](const FakeRequest&) {
    std::lock_guard lock(mutex);
    Bytes bytes;
    // Only the first five answers also push a new event; later ones bring the answer reply alone.
    if (++answers <= 5) bytes += server.Frame(kTravel, "get_event_and_answer", event);
    bytes += server.Frame(kTravel, "answer_travel_event", Gbk(u8"[\"无事\",[],1,5,600,0]"));
    return FakeAnswer{FakeSend{bytes}};
  });
  TravelEvent_get_event_and_answer(*session_);
  // Leaves time for any further answer to arrive before the count is taken. One answer, and the
  // feature no longer running, show that pushed events are ignored while an answer is pending.
  WaitPumping(300);
  EXPECT_EQ(server_->CountOf(kTravel, "answer_travel_event"), 1);
  EXPECT_FALSE(FeatureRunning(*session_, "travel_event_answer"));
}

TEST_F(TravelEventTest, ShortRepliesAndOtherActionsChangeNothing) {
  struct Case {
    const char* action;
    const char* reply;
  } cases[] = {
      {"get_activity_info", "[2,5,300]"},
      {"get_event_and_answer", "[77,\"\",[[11,\"\",\"\"]]]"},
      {"answer_travel_event", "[\"\",[],1,5,600]"},
      {"cancel_cd", "[2,5,300,0]"},
      {"Get_activity_info", "[2,5,300,0]"},
  };
  for (const Case& c : cases) {
    // Counters are reset to values no case could produce, so any write would be seen.
    session_->counters.travel_events_left = 7;
    session_->countdowns[CountdownSlot::travel_event] = 70;
    DispatchTravelEventReply(*session_, c.action, ParseJson(c.reply));
    EXPECT_EQ(session_->counters.travel_events_left, 7) << c.action;
    EXPECT_EQ(session_->countdowns[CountdownSlot::travel_event], 70) << c.action;
  }
  WaitPumping(100);
  EXPECT_EQ(server_->RequestCount(), 0u);
  EXPECT_EQ(log_.text, "");
}

}  // namespace
