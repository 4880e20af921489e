// An account's link to the loopback game server: request routines and the replies that end
// their waits, whatever way the bytes arrive, nested requests of reply handlers, removal and the
// peer's close.
#include <gtest/gtest.h>

#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/panel_refresh.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/game_socket.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

constexpr char kPlayer[] = "Mod_Player_Base";

class GameLinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    session_->connection.player_id = "812";
  }
  void TearDown() override {
    ReleaseAllSessions();
    g_panel_refreshers = {};
    g_selected_account = 0;
  }

  Bytes Frame(const char* module, const char* action, const char* values) const {
    return server_->Frame(module, action, values);
  }

  RecordingLogBox log_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
};

TEST_F(GameLinkTest, RoutineReturnsWhenItsReplyArrivesInAnyShape) {
  const Bytes reply = Frame(kPlayer, "server_time", "[12345]");
  const Bytes push = Frame(kPlayer, "update_player_data", "[[[19,45]]]");
  const Bytes compressed = server_->Frame(kPlayer, "server_time", "[12345]", true);
  struct Case {
    const char* name;
    FakeSend send;
    int32_t level;  // what the push sets, 0 without it
  } cases[] = {
      {"split over three writes", FakeSend{reply, 3, 30}, 0},
      {"merged after a push", FakeSend{push + reply}, 45},
      {"merged before a push", FakeSend{reply + push}, 45},
      {"merged and split across the frames", FakeSend{push + reply, 4, 20}, 45},
      {"compressed", FakeSend{compressed, 2, 20}, 0},
  };
  WaitCountdownTicker ticker(1000);
  for (const Case& c : cases) {
    session_->connection.server_time.reset();
    session_->player.level = 0;
    server_->Answer(kPlayer, "server_time", {{c.send}});
    EXPECT_EQ(RunRequest(*session_, kPlayer, "server_time", RequestArgs({})), 1) << c.name;
    EXPECT_EQ(session_->connection.server_time, 12345) << c.name;
    EXPECT_EQ(session_->player.level, c.level) << c.name;
    EXPECT_EQ(session_->connection.receive_buffer.size(), session_->connection.receive_offset)
        << c.name;
  }
  EXPECT_EQ(ticker.expired(), 0);
}

TEST_F(GameLinkTest, RoutineWithoutReplyReturnsWhenItsWaitRunsOut) {
  server_->Silence(kPlayer, "server_time");
  WaitCountdownTicker ticker(10);
  EXPECT_EQ(RunRequest(*session_, kPlayer, "server_time", RequestArgs({})), 1);
  EXPECT_EQ(ticker.expired(), 1);
  EXPECT_FALSE(session_->connection.server_time.has_value());
  EXPECT_EQ(session_->connection.awaited_action, "server_time");
  EXPECT_EQ(server_->CountOf(kPlayer, "server_time"), 1);
}

// The outer routine's own reply never comes: the server answers it with a practice notice,
// whose handler asks for the practice data and waits for that reply, which must reach it
// although the handler runs inside the handling of an earlier arrival. The inner reply also
// ends the outer wait (one awaited reply per session).
TEST_F(GameLinkTest, HandlerThatSendsAndWaitsReceivesItsOwnReply) {
  server_->Answer("Mod_Tower_Base", "get_tower_info",
                  {{FakeSend{Frame(kPlayer, "practice_notify", "[76,812]")}}});
  server_->Reply(kPlayer, "get_practice_data", "[0,0,3600,1234]");
  WaitCountdownTicker ticker(100);
  EXPECT_EQ(RunRequest(*session_, "Mod_Tower_Base", "get_tower_info", RequestArgs({})), 1);
  EXPECT_EQ(ticker.expired(), 0);
  EXPECT_EQ(session_->countdowns[CountdownSlot::practice], 3600);
  EXPECT_EQ(session_->player.combat_power, 1234);
  EXPECT_EQ(session_->flags.practising, 1);
  EXPECT_EQ(session_->connection.awaited_action, "get_practice_data");
  EXPECT_EQ(server_->CountOf(kPlayer, "get_practice_data"), 1);
}

TEST_F(GameLinkTest, RemovingTheSessionEndsItsWaitAtOnce) {
  SteppingWaitClock clock(50);
  server_->Silence(kPlayer, "server_time");
  QTimer::singleShot(50, [] { RemoveAccount(1); });
  RequestOptions long_wait;
  long_wait.seconds = 600;
  EXPECT_EQ(RunRequest(*session_, kPlayer, "server_time", RequestArgs({}), long_wait), 1);
  EXPECT_TRUE(session_->removed);
  EXPECT_GT(session_->connection.wait_countdown, 0);  // nothing counted it down
  EXPECT_EQ(session_->connection.socket, nullptr);
  EXPECT_TRUE(WaitPumpingUntil([&] { return g_sessions.empty(); }, 5000));
  EXPECT_TRUE(WaitPumpingUntil([&] { return server_->OpenConnectionCount() == 0; }, 5000));
}

// The awaited reply is HeroesWar.notify; MultipleMission pushes a notify as well. The redraw
// after each dispatch shows whether the wait was still on once that reply was handled.
TEST_F(GameLinkTest, PushOfAnotherModuleWithTheSameActionLeavesTheWait) {
  struct Case {
    const char* push_module;
    bool ends_wait;
  } cases[] = {
      {"Mod_MultipleMission_Base", false},
      {"Mod_HeroesWar_Base", true},
  };
  g_selected_account = 1;
  std::vector<int32_t> countdown_after;
  auto record = [&](AccountSession& s) { countdown_after.push_back(s.connection.wait_countdown); };
  g_panel_refreshers.multiple_mission_time = record;
  g_panel_refreshers.heroes_war_time = record;
  RequestOptions options;
  options.awaited_action = "notify";
  options.seconds = 20;
  for (const Case& c : cases) {
    countdown_after.clear();
    server_->Answer("Mod_HeroesWar_Base", "join_heroes_war",
                    {{FakeSend{server_->ZeroFrame(c.push_module, "notify")}}});
    WaitCountdownTicker ticker(20);
    EXPECT_EQ(
        RunRequest(*session_, "Mod_HeroesWar_Base", "join_heroes_war", RequestArgs({}), options), 1)
        << c.push_module;
    ASSERT_EQ(countdown_after.size(), 1u) << c.push_module;
    EXPECT_EQ(countdown_after[0] == 0, c.ends_wait) << c.push_module;
    EXPECT_EQ(ticker.expired(), c.ends_wait ? 0 : 1) << c.push_module;
  }
}

TEST_F(GameLinkTest, PeerCloseMarksTheAccountDisconnected) {
  server_->Close();
  ASSERT_TRUE(WaitPumpingUntil([&] { return session_->connection.link_state == "offline"; }, 5000));
  EXPECT_EQ(RowState(1), Gbk(u8"连接断开"));
  EXPECT_NE(log_.text.find("] 10001:" + Gbk(u8"断开连接") + "\r\n"), std::string::npos)
      << log_.text;
  EXPECT_EQ(log_.text.find("[10001]"), std::string::npos);  // a line without account key
}

TEST_F(GameLinkTest, OwnDisconnectIsNotAClose) {
  session_->connection.socket->Disconnect();
  EXPECT_TRUE(WaitPumpingUntil([&] { return server_->OpenConnectionCount() == 0; }, 5000));
  WaitPumping(100);
  EXPECT_EQ(session_->connection.link_state, "online");
  EXPECT_EQ(RowState(1), Gbk(u8"暂停运行"));
  EXPECT_EQ(log_.text, "");
}

// A stream that cannot be framed any more is dropped, and the link goes on with what follows.
TEST_F(GameLinkTest, BadFrameLengthDoesNotStallTheLink) {
  server_->Push(FakeSend{FromHex("FF FF FF FF 00 16 00 00 00 01")});
  ASSERT_TRUE(WaitPumpingUntil([&] { return !log_.text.empty(); }, 5000));
  server_->Push(Frame(kPlayer, "server_time", "[77]"));
  EXPECT_TRUE(WaitPumpingUntil([&] { return session_->connection.server_time == 77; }, 5000));
}

}  // namespace
