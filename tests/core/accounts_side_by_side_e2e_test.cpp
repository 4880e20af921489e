// Accounts side by side on the loopback game server: every routine waits in a fiber of its own,
// and a reply ends the wait of the routine that asked for it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "core/session_ref.h"
#include "platform/fiber.h"
#include "platform/game_socket.h"
#include "platform/message_box.h"
#include "platform/wait_pumping.h"
#include "requests/player_requests.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "ui/widget_message_box.h"

namespace {

constexpr char kPlayer[] = "Mod_Player_Base";

// Player (module 0) server_time (action 0x16).
bool IsServerTime(const Bytes& frame) {
  return frame.size() >= 6 && frame[4] == 0 && frame[5] == 0x16;
}

class QuittingGuard {
 public:
  ~QuittingGuard() { SetQuitting(false); }
};

// What a routine started in a fiber returned, once it has.
struct Outcome {
  std::optional<int32_t> result;
  bool ended() const { return result.has_value(); }
};

class SideBySideTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    // Links are numbered on the fake in the order they open: a is 1, b is 2.
    for (const char* key : {"10001", "10002"}) {
      auto session = ListFakeSession(key, *server_);
      ASSERT_TRUE(OpenFakeLink(*session, *server_));
      session->connection.player_id = "812";
      sessions_.push_back(session);
    }
  }
  void TearDown() override {
    SetRequestSinkForTests(nullptr);
    g_automation_hooks = {};
    ReleaseAllSessions();
    WaitForFibersToEnd(5000);
  }

  AccountSession& a() { return *sessions_[0]; }
  AccountSession& b() { return *sessions_[1]; }

  // Runs a request routine in a fiber of its own; the outcome fills in when it returns.
  std::shared_ptr<Outcome> Start(AccountSession& session, const char* action) {
    auto outcome = std::make_shared<Outcome>();
    auto keep = session.shared_from_this();
    StartFiber([outcome, keep, action] {
      outcome->result = RunRequest(*keep, kPlayer, action, RequestArgs({}));
    });
    return outcome;
  }

  Bytes ServerTime(int64_t seconds) const {
    return server_->Frame(kPlayer, "server_time", "[" + std::to_string(seconds) + "]");
  }

  // The events of `ms` pass, so that a wait that should go on had every chance to end.
  static void Settle(int ms = 300) { WaitPumping(ms); }

  RecordingLogBox log_;
  std::unique_ptr<FakeGameServer> server_;
  std::vector<std::shared_ptr<AccountSession>> sessions_;
};

// B's request goes out while A still waits, and each wait ends on its own account's reply.
TEST_F(SideBySideTest, TwoAccountsInterleaveAndEachWaitEndsOnItsOwnReply) {
  auto a_wait = Start(a(), "server_time");
  auto b_wait = Start(b(), "server_time");
  ASSERT_TRUE(server_->WaitForRequest(kPlayer, "server_time", 2));
  EXPECT_FALSE(a_wait->ended());

  server_->Push(ServerTime(222), 2);
  ASSERT_TRUE(WaitPumpingUntil([&] { return b_wait->ended(); }, 10000));
  Settle();
  EXPECT_FALSE(a_wait->ended()) << "B's reply ended A's wait";
  EXPECT_FALSE(a().connection.server_time.has_value());

  server_->Push(ServerTime(111), 1);
  ASSERT_TRUE(WaitPumpingUntil([&] { return a_wait->ended(); }, 10000));
  EXPECT_EQ(*a_wait->result, 1);
  EXPECT_EQ(a().connection.server_time, 111);
  EXPECT_EQ(b().connection.server_time, 222);
  EXPECT_TRUE(a().connection.reply_waits.empty());
}

// Two routines of one account wait for different replies: whichever comes first ends only the
// wait of the routine that asked for it.
TEST_F(SideBySideTest, TwoRoutinesOfOneAccountEachGetTheirReply) {
  for (bool older_first : {true, false}) {
    SCOPED_TRACE(older_first ? "the older routine's reply first" : "the newer one's first");
    server_->ClearRequests();
    auto info = Start(a(), "get_player_info");
    auto time = Start(a(), "server_time");
    ASSERT_TRUE(server_->WaitForRequests(2));
    const Bytes info_reply = server_->ZeroFrame(kPlayer, "get_player_info");
    auto& first = older_first ? info : time;
    auto& second = older_first ? time : info;

    server_->Push(older_first ? info_reply : ServerTime(5), 1);
    ASSERT_TRUE(WaitPumpingUntil([&] { return first->ended(); }, 10000));
    Settle();
    EXPECT_FALSE(second->ended());

    server_->Push(older_first ? ServerTime(5) : info_reply, 1);
    ASSERT_TRUE(WaitPumpingUntil([&] { return second->ended(); }, 10000));
    EXPECT_TRUE(a().connection.reply_waits.empty());
  }
}

// The tower asks for its war cool-down; while the reply is on its way the heroes war asks for
// its own. Each reply lands in the slot of the query it answers, not of the latest one asked.
TEST_F(SideBySideTest, EachWarCoolDownReplyLandsInTheSlotOfItsQuery) {
  std::vector<int32_t> answered;
  StartFiber([&] {
    Player_get_player_war_cd_time(a(), 19);
    answered.push_back(19);
  });
  ASSERT_TRUE(server_->WaitForRequest(kPlayer, "get_player_war_cd_time"));
  StartFiber([&] {
    Player_get_player_war_cd_time(a(), 23);
    answered.push_back(23);
  });
  ASSERT_TRUE(server_->WaitForRequest(kPlayer, "get_player_war_cd_time", 2));
  // The server answers in the order it was asked.
  server_->Push(server_->Frame(kPlayer, "get_player_war_cd_time", "[100]"), 1);
  server_->Push(server_->Frame(kPlayer, "get_player_war_cd_time", "[200]"), 1);
  ASSERT_TRUE(WaitPumpingUntil([&] { return answered.size() == 2; }, 10000));
  EXPECT_EQ(a().countdowns[CountdownSlot::tower_war], 100);
  EXPECT_EQ(a().countdowns[CountdownSlot::heroes_war], 200);
  EXPECT_TRUE(a().activity.war_cd_queries.empty());
}

// A removed session's fibers all return "gone", and its record lives until the last of them has
// let go of it.
TEST_F(SideBySideTest, ARemovedSessionsWaitingFibersAllReturnGone) {
  std::weak_ptr<AccountSession> record = sessions_[0];
  struct Seen {
    bool returned = false;
    bool gone = false;
    bool record_alive = false;
  };
  auto seen = std::make_shared<std::vector<Seen>>(3);
  auto note = [seen, record](size_t i, const SessionRef& ref) {
    (*seen)[i] = {true, ref.Gone(), !record.expired()};
  };
  {
    SessionRef ref(sessions_[0]);
    StartFiber([ref, note] {
      RunRequest(*ref, kPlayer, "server_time", RequestArgs({}));  // never answered
      note(0, ref);
    });
    StartFiber([ref, note] {
      ref.Wait(10 * 60 * 1000);
      note(1, ref);
    });
    StartFiber([ref, note] {
      ref.WaitUntil([] { return false; }, 10 * 60 * 1000);
      note(2, ref);
    });
  }
  ASSERT_TRUE(server_->WaitForRequest(kPlayer, "server_time"));
  ASSERT_EQ(LiveFiberCount(), 3u);
  sessions_.erase(sessions_.begin());
  RemoveAccount(1);
  ASSERT_TRUE(WaitPumpingUntil([] { return LiveFiberCount() == 0; }, 10000));
  for (size_t i = 0; i < seen->size(); ++i) {
    EXPECT_TRUE((*seen)[i].returned) << i;
    EXPECT_TRUE((*seen)[i].gone) << i;
    EXPECT_TRUE((*seen)[i].record_alive) << i;
  }
  EXPECT_TRUE(record.expired());
  ASSERT_EQ(g_sessions.size(), 1u);
  EXPECT_EQ(g_sessions[0]->connection.account_key, "10002");
}

// Quitting ends a hundred routines that wait for replies that never come, at once.
TEST_F(SideBySideTest, QuittingEndsAHundredWaitingRoutinesWithinASecond) {
  QuittingGuard guard;
  std::vector<std::shared_ptr<Outcome>> waits;
  for (int i = 0; i < 100; ++i) waits.push_back(Start(i % 2 ? a() : b(), "server_time"));
  ASSERT_EQ(LiveFiberCount(), 100u);
  const auto start = std::chrono::steady_clock::now();
  SetQuitting(true);
  EXPECT_TRUE(WaitForFibersToEnd(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  for (const auto& wait : waits) EXPECT_TRUE(wait->ended());
}

// While a message box of one account waits for the user, another account's keep-alive goes out
// and its reply is handled.
TEST_F(SideBySideTest, AMessageBoxOfOneAccountHoldsNoOtherAccount) {
  InstallWidgetMessageBoxes();
  server_->Reply(kPlayer, "server_time", "[777]");
  std::optional<MessageAnswer> answer;
  StartFiber([&answer] { answer = MessageBox::Show("box", "title"); });
  ASSERT_NE(QApplication::activeModalWidget(), nullptr);
  QPointer<QWidget> box = QApplication::activeModalWidget();

  auto keep_alive = std::make_shared<Outcome>();
  auto keep = sessions_[1];
  StartFiber([keep_alive, keep] { keep_alive->result = Player_server_time(*keep); });
  ASSERT_TRUE(WaitPumpingUntil([&] { return keep_alive->ended(); }, 10000));
  EXPECT_EQ(b().connection.server_time, 777);
  EXPECT_EQ(b().countdowns[CountdownSlot::watchdog], 0);
  EXPECT_TRUE(box && box->isVisible());
  EXPECT_FALSE(answer.has_value());

  auto* message_box = qobject_cast<QMessageBox*>(box.data());
  ASSERT_NE(message_box, nullptr);
  message_box->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(WaitPumpingUntil([&] { return answer.has_value(); }, 10000));
  EXPECT_EQ(*answer, MessageAnswer::kOk);
  MessageBox::SetPresenter(nullptr);
}

// A second start of a feature that still runs for the account does nothing: the keep-alive of
// the next pulse while the first waits, the timed activities of the next execute tick.
TEST_F(SideBySideTest, TheSameFeatureStartedTwiceForOneAccountRunsOnce) {
  server_->Silence(kPlayer, "server_time");
  OnPulseTimer();
  OnPulseTimer();
  ASSERT_TRUE(server_->WaitForRequest(kPlayer, "server_time", 2));
  Settle();
  EXPECT_EQ(server_->CountOf(kPlayer, "server_time"), 2);  // one per account

  int boss_runs = 0;
  g_automation_hooks.world_boss = [&boss_runs](AccountSession& s) {
    ++boss_runs;
    SessionRef(s).Wait(10 * 60 * 1000);
  };
  a().settings.world_boss_enabled[0] = 1;
  SetRowState(1, kRunStateRunning);
  OnExecuteTimer();
  OnExecuteTimer();
  Settle();
  EXPECT_EQ(boss_runs, 1);
}

// A request whose send is refused ends its own wait at once; the wait of another routine of the
// same account goes on and ends with its own reply.
TEST_F(SideBySideTest, ARefusedSendEndsOnlyItsOwnWait) {
  SetRequestSinkForTests([](AccountSession& s, const Bytes& frame) {
    if (IsServerTime(frame)) return false;
    return s.connection.socket && s.connection.socket->Send(frame);
  });
  auto info = Start(a(), "get_player_info");
  ASSERT_TRUE(server_->WaitForRequest(kPlayer, "get_player_info"));
  auto refused = Start(a(), "server_time");
  ASSERT_TRUE(WaitPumpingUntil([&] { return refused->ended(); }, 10000));
  EXPECT_EQ(*refused->result, 0);
  ASSERT_EQ(a().connection.reply_waits.size(), 1u);
  EXPECT_EQ(a().connection.reply_waits[0]->action, "get_player_info");
  EXPECT_FALSE(info->ended());

  server_->Push(server_->ZeroFrame(kPlayer, "get_player_info"), 1);
  ASSERT_TRUE(WaitPumpingUntil([&] { return info->ended(); }, 2000));
  EXPECT_EQ(*info->result, 1);
}

}  // namespace
