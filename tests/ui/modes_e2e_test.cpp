// The main window's countdown ticks, quest-only mode and shout against the loopback game server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/account_settings.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "link/game_link.h"
#include "link/game_login.h"
#include "platform/game_socket.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"
#include "ui/gauge_board.h"
#include "ui/main_window.h"

namespace {

constexpr char kPlayer[] = "Mod_Player_Base";
// Bound in milliseconds handed to every wait below; the tests assert on what the waits return, not
// on elapsed time.
constexpr int kLongMs = 600000;

// Builds the QString straight from a UTF-16 literal, so the Chinese object names and button texts
// compare exactly without going through the narrow source encoding.
QString Q(const char16_t* text) { return QString::fromUtf16(text); }

// Each test gets a fresh fake game server and main window, and a replaced quest-only pass that
// records the account key on which each pass starts and ends, so quest-only mode can be checked
// without real quest traffic.
class ModesE2eTest : public ::testing::Test {
 protected:
  // The protocol tables are loaded once for the whole suite, before any fixture is built.
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    // Sessions and selection are cleared before the server and window exist, so nothing left by an
    // earlier test is seen by the new window.
    ReleaseAllSessions();
    g_selected_account = 0;
    server_ = std::make_unique<FakeGameServer>();
    // std::exchange keeps the program's policy port for TearDown while pointing the program at the
    // fake server.
    old_policy_port_ = std::exchange(g_policy_port, server_->PolicyPort());
    server_->SetZeroReplies(true);
    // A canned login reply, so that LoginGame in LogIn succeeds against the fake server.
    server_->Reply(kPlayer, "login", "[9,812,0,0]");
    window_ = std::make_unique<MainWindow>();
    old_pass_ = g_quest_only_pass;
    // The replacement pass ignores its predicate argument; it blocks while hold_pass_ is set,
    // which lets a test hold a pass under way and act on the window meanwhile.
    g_quest_only_pass = [this](AccountSession& s, const std::function<bool()>&) {
      passes_.push_back(s.connection.account_key);
      SessionRef ref(s);
      ref.WaitUntil([this] { return !hold_pass_; }, kLongMs);
      passes_done_.push_back(s.connection.account_key);
    };
  }

  // The order mirrors SetUp in reverse: the hold is released first so any blocked pass can return,
  // fibers are waited for while the window still exists, and only then are the pass and the
  // globals restored.
  void TearDown() override {
    hold_pass_ = false;
    WaitForFibers(kLongMs);
    window_.reset();
    g_quest_only_pass = old_pass_;
    ReleaseAllSessions();
    g_selected_account = 0;
    g_policy_port = old_policy_port_;
  }

  // Adds a session aimed at the fake server, connects and logs it in, selects it and forgets the
  // requests made so far, so later checks see only what the test itself triggers.
  std::shared_ptr<AccountSession> LogIn(const std::string& key) {
    AccountSession login;
    login.connection.account_key = key;
    login.connection.host = "127.0.0.1";
    login.connection.port = server_->GamePort();
    const int32_t n = AddSession(login);
    // n is the 1-based row number: the first login gives n = 1 and g_sessions[0], the second n = 2
    // and g_sessions[1].
    auto session = g_sessions[static_cast<size_t>(n - 1)];
    EXPECT_EQ(ConnectGame(*session), 1);
    EXPECT_EQ(LoginGame(*session), 1);
    // The selection is a 1-based row; 0 means no account is selected.
    g_selected_account = n;
    server_->ClearRequests();
    return session;
  }

  // The values text of every chat_with_players request, in the order the server recorded them.
  std::vector<std::string> Chats() const {
    std::vector<std::string> chats;
    for (const FakeRequest& r : server_->Requests()) {
      if (r.action == "chat_with_players") chats.push_back(r.values);
    }
    return chats;
  }

  ScopedRunDirectory run_directory_;
  // Test doubles for the wait clock and the countdown ticker, alive for the whole fixture.
  SteppingWaitClock clock_{50};
  WaitCountdownTicker ticker_{50};
  // Records message boxes instead of showing them; tests read boxes_.shown.
  RecordingMessageBoxes boxes_;
  std::unique_ptr<FakeGameServer> server_;
  std::unique_ptr<MainWindow> window_;
  // Restored in TearDown; one test also puts it back itself to run the program's own pass.
  std::function<void(AccountSession&, const std::function<bool()>&)> old_pass_;
  std::vector<std::string> passes_;
  std::vector<std::string> passes_done_;
  // Read by the replacement pass on each check of its wait.
  bool hold_pass_ = false;
  int old_policy_port_ = 0;
};

// One display tick counts the herb list's column 5 and the time labels down by a second: 00:00:01
// becomes 00:00:00 and 100:00:00 becomes 99:59:59, so hours above 99 are handled.
TEST_F(ModesE2eTest, DisplayTickStepsHerbCellsAndLabels) {
  auto* herbs = window_->findChild<QTreeWidget*>(Q(u"药园_列表框"));
  auto* item = new QTreeWidgetItem(herbs);
  item->setText(5, QStringLiteral("00:00:01"));
  auto* empty = new QTreeWidgetItem(herbs);
  auto* practice = window_->findChild<QLabel*>(Q(u"练功时间"));
  auto* boss = window_->findChild<QLabel*>(Q(u"BOSS时间"));
  ASSERT_TRUE(practice && boss);
  practice->setText(QStringLiteral("00:00:01"));
  boss->setText(QStringLiteral("100:00:00"));
  EXPECT_EQ(window_->displayTimer()->interval(), 1000);
  EXPECT_TRUE(window_->displayTimer()->isActive());

  window_->OnDisplayTimer();
  EXPECT_EQ(item->text(5), "00:00:00");
  EXPECT_EQ(practice->text(), "00:00:00");
  EXPECT_EQ(boss->text(), "99:59:59");
  window_->OnDisplayTimer();
  // A herb cell already at zero is cleared on the next tick, a row with no text stays empty, and
  // the practice label stays at zero instead.
  EXPECT_EQ(item->text(5), "");
  EXPECT_EQ(empty->text(5), "");
  EXPECT_EQ(practice->text(), "00:00:00");
}

// The replies of the world boss, the team dungeon and the heroes war redraw the page "其他" for
// the selected account only.
TEST_F(ModesE2eTest, ActivityPageShowsTheSelectedAccountsReplies) {
  auto first = LogIn("10001");
  auto second = LogIn("10002");
  ASSERT_EQ(g_selected_account, 2);
  // The labels are read as drawn, not as counted down since.
  window_->displayTimer()->stop();
  auto* boss_time = window_->findChild<QLabel*>(Q(u"BOSS时间"));
  auto* team_time = window_->findChild<QLabel*>(Q(u"多人时间"));
  auto* war_time = window_->findChild<QLabel*>(Q(u"群战时间"));
  auto* board = window_->findChild<GaugeBoard*>(Q(u"BOSS画板"));
  ASSERT_TRUE(boss_time && team_time && war_time && board);
  const auto texts = [&] {
    return std::vector<QString>{boss_time->text(), team_time->text(), war_time->text()};
  };
  // Sets the heroes war countdown straight to 90, then pushes four replies on the given connection
  // (1 for the first login, 2 for the second) and waits until the boss data and team dungeon
  // countdown have been stored on that session.
  const auto push_all = [&](AccountSession& session, int connection) {
    session.countdowns[CountdownSlot::heroes_war] = 90;
    server_->Push(server_->Frame("Mod_WorldBoss_Base", "get_world_boss_data",
                                "[1,0,1,0,0,0,0,0,2500,10000]"),
                  connection);
    server_->Push(server_->Frame("Mod_WorldBoss_Base", "reset_death_cd", "[65]"), connection);
    server_->Push(server_->Frame("Mod_MultipleMission_Base", "get_player_cd_time", "[3725]"),
                  connection);
    // An action that changes no time still redraws.
    server_->Push(server_->Frame("Mod_HeroesWar_Base", "get_robot_status", "[0,0,0]"),
                  connection);
    return WaitPumpingUntil([&] { return session.activity.world_boss.hp_max == 10000 &&
                                         session.countdowns[CountdownSlot::team_dungeon] == 3725; },
                            kLongMs);
  };

  // The first account is not selected, so even after 200 ms more of pumping its replies leave the
  // labels at zero and the board empty.
  ASSERT_TRUE(push_all(*first, 1));
  WaitPumping(200);
  const QString zero = QStringLiteral("00:00:00");
  EXPECT_EQ(texts(), (std::vector<QString>{zero, zero, zero}));
  EXPECT_TRUE(board->picture().isNull());

  ASSERT_TRUE(push_all(*second, 2));
  // The selected account's replies reach the labels.
  ASSERT_TRUE(WaitPumpingUntil([&] { return war_time->text() != zero; }, kLongMs));
  // 65 s gives 00:01:05, 3725 s = 3600 + 120 + 5 gives 01:02:05, and the 90 set directly gives
  // 00:01:30.
  EXPECT_EQ(texts(), (std::vector<QString>{QStringLiteral("00:01:05"), QStringLiteral("01:02:05"),
                                           QStringLiteral("00:01:30")}));
  // A red bar over a quarter of the board.
  const QImage& image = board->picture();
  ASSERT_FALSE(image.isNull());
  // The bar's width is the rightmost non-transparent pixel of the bottom row plus one; 2500 of a
  // maximum of 10000 is one quarter of the board.
  int width = 0;
  for (int x = 0; x < image.width(); ++x) {
    if (qAlpha(image.pixel(x, image.height() - 1)) != 0) width = x + 1;
  }
  EXPECT_EQ(width, board->width() / 4);
  // Hue 0 is red.
  EXPECT_EQ(image.pixelColor(0, image.height() - 1).hsvHue(), 0);
}

// With no quest kind enabled the button is refused with a box: its text stays, the row stays
// paused, no timer is armed and no pass runs.
TEST_F(ModesE2eTest, QuestOnlyNeedsAQuestKind) {
  auto session = LogIn("10001");
  window_->OnQuestOnlyButton();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, "在设置窗口里设置需要挂机的任务类型");
  EXPECT_EQ(window_->questOnlyButton()->text(), Q(u"专做任务"));
  EXPECT_EQ(RowState(1), kRunStatePaused);
  EXPECT_FALSE(window_->questTimer()->isActive());
  EXPECT_TRUE(passes_.empty());
}

TEST_F(ModesE2eTest, QuestOnlyRunsPassesOnItsOwnAccountUntilStopped) {
  auto first = LogIn("10001");
  // One quest kind enabled, so the button is accepted.
  first->settings.auto_side_quests = 1;
  hold_pass_ = true;
  window_->OnQuestOnlyButton();
  EXPECT_EQ(window_->questOnlyButton()->text(), Q(u"停止任务"));
  // While quest-only mode owns the account its row shows as stopped.
  EXPECT_EQ(RowState(1), kRunStateStopped);
  ASSERT_TRUE(WaitPumpingUntil([&] { return passes_.size() == 1; }, kLongMs));
  // The pass is still under way: no re-arm yet.
  EXPECT_FALSE(window_->questTimer()->isActive());
  hold_pass_ = false;
  ASSERT_TRUE(WaitForFibers(kLongMs));
  // Only once the pass has returned is the timer re-armed, at 2000 ms.
  EXPECT_TRUE(window_->questTimer()->isActive());
  EXPECT_EQ(window_->questTimer()->interval(), 2000);

  // A second login selects another account; the passes stay on the first.
  auto second = LogIn("10002");
  // The tick still runs on 10001: quest-only mode keeps the account it was started on, not the
  // current selection.
  window_->OnQuestTimer();
  ASSERT_TRUE(WaitForFibers(kLongMs));
  EXPECT_EQ(passes_, (std::vector<std::string>{"10001", "10001"}));
  EXPECT_EQ(RowState(2), kRunStatePaused);

  // Stopped during a pass: no further pass, the row waits for the pass to return.
  hold_pass_ = true;
  window_->OnQuestTimer();
  ASSERT_TRUE(WaitPumpingUntil([&] { return passes_.size() == 3; }, kLongMs));
  // Stopping the mode while the third pass is held.
  window_->OnQuestOnlyButton();
  EXPECT_EQ(window_->questOnlyButton()->text(), Q(u"专做任务"));
  EXPECT_EQ(RowState(1), kRunStateStopped);
  hold_pass_ = false;
  ASSERT_TRUE(WaitForFibers(kLongMs));
  // When the held pass returns with the mode off, its row goes back to running, no timer is armed
  // and no fourth pass starts.
  EXPECT_EQ(RowState(1), kRunStateRunning);
  EXPECT_EQ(RowState(2), kRunStatePaused);
  EXPECT_FALSE(window_->questTimer()->isActive());
  EXPECT_EQ(passes_.size(), 3u);
}

TEST_F(ModesE2eTest, StoppingEndsTheRunningPassAfterItsCurrentRequest) {
  auto session = LogIn("10001");
  session->settings.auto_main_quests = 1;
  // The program's own pass runs here, so the fake server sees its real quest requests.
  g_quest_only_pass = old_pass_;
  constexpr char kQuest[] = "Mod_Quest_Base";
  // The actions of every request to the quest module, in order.
  const auto quest_requests = [&] {
    std::vector<std::string> actions;
    for (const FakeRequest& r : server_->Requests()) {
      if (r.module == kQuest) actions.push_back(r.action);
    }
    return actions;
  };
  // A whole pass on an account without quests asks for both lists.
  window_->OnQuestOnlyButton();
  ASSERT_TRUE(WaitForFibers(kLongMs));
  EXPECT_EQ(quest_requests(), (std::vector<std::string>{"can_receive_quest", "list_player_quest"}));
  server_->ClearRequests();

  // The click comes while the pass waits for its first reply.
  server_->Silence(kQuest, "can_receive_quest");
  window_->OnQuestTimer();
  ASSERT_TRUE(server_->WaitForRequest(kQuest, "can_receive_quest", 1, kLongMs));
  window_->OnQuestOnlyButton();
  EXPECT_EQ(window_->questOnlyButton()->text(), Q(u"专做任务"));
  EXPECT_FALSE(window_->questTimer()->isActive());
  // The stop ends the mode at once, but the pass already under way keeps running until its request
  // is answered.
  EXPECT_TRUE(window_->QuestPassRunning());
  EXPECT_EQ(RowState(1), kRunStateStopped);
  // Releasing the held request with an empty reply lets the pass return.
  server_->Push(server_->ZeroFrame(kQuest, "can_receive_quest"));
  ASSERT_TRUE(WaitForFibers(kLongMs));
  EXPECT_EQ(RowState(1), kRunStateRunning);
  EXPECT_FALSE(window_->questTimer()->isActive());
  WaitPumping(200);
  // Only the held request was sent: the pass asked for nothing after the stop.
  EXPECT_EQ(quest_requests(), std::vector<std::string>{"can_receive_quest"});
}

TEST_F(ModesE2eTest, QuestOnlyEndsWhenItsAccountIsRemovedAndRefusesAHostedRow) {
  auto session = LogIn("10001");
  session->settings.auto_main_quests = 1;
  // A hosted row is refused with a box and the button keeps its text.
  SetRowState(1, kRunStateHosted);
  window_->OnQuestOnlyButton();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, "请先停止托管");
  EXPECT_EQ(window_->questOnlyButton()->text(), Q(u"专做任务"));

  SetRowState(1, kRunStateRunning);
  window_->OnQuestOnlyButton();
  ASSERT_TRUE(WaitForFibers(kLongMs));
  EXPECT_EQ(passes_.size(), 1u);
  // Once the account is removed and its session gone, the next tick finds no account, ends the
  // mode and starts no pass.
  RemoveAccount(1);
  ASSERT_TRUE(WaitPumpingUntil([] { return g_sessions.empty(); }, kLongMs));
  window_->OnQuestTimer();
  ASSERT_TRUE(WaitForFibers(kLongMs));
  EXPECT_EQ(window_->questOnlyButton()->text(), Q(u"专做任务"));
  EXPECT_FALSE(window_->questTimer()->isActive());
  EXPECT_EQ(passes_.size(), 1u);
}

TEST_F(ModesE2eTest, ShoutSendsTheTextAtItsIntervalUntilStopped) {
  auto session = LogIn("10001");
  // Quotes, brackets and a backslash test the escaping of the sent text.
  const QString text = Q(u"卖'装备\"[1]\\ 速来");
  window_->shoutTextBox()->setText(text);
  window_->OnShoutButton();
  EXPECT_EQ(window_->shoutButton()->text(), Q(u"结束喊话"));
  EXPECT_TRUE(window_->shoutTimer()->isActive());
  // The first press only arms the timer at 60000 ms; nothing is sent until a tick.
  EXPECT_EQ(window_->shoutTimer()->interval(), 60000);
  EXPECT_TRUE(Chats().empty());

  // The interval box is read again at the tick: the timer is off while the shout is sent, then
  // re-armed at 30 s = 30000 ms.
  window_->shoutIntervalBox()->setText(QStringLiteral("30"));
  window_->OnShoutTimer();
  EXPECT_FALSE(window_->shoutTimer()->isActive());
  ASSERT_TRUE(WaitForFibers(kLongMs));
  ASSERT_TRUE(WaitPumpingUntil([&] { return Chats().size() == 1; }, kLongMs));
  const std::string gbk = QStringToText(text);
  std::string escaped;
  for (char c : gbk) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  EXPECT_EQ(Chats()[0], "[1,\"" + escaped + "\",\"\",\"\"]");
  EXPECT_TRUE(window_->shoutTimer()->isActive());
  EXPECT_EQ(window_->shoutTimer()->interval(), 30000);

  // Stopping turns the timer off and sends nothing more.
  window_->OnShoutButton();
  EXPECT_EQ(window_->shoutButton()->text(), Q(u"开始喊话"));
  EXPECT_FALSE(window_->shoutTimer()->isActive());
  ASSERT_TRUE(WaitForFibers(kLongMs));
  EXPECT_FALSE(window_->shoutTimer()->isActive());
  EXPECT_EQ(Chats().size(), 1u);

  // Stopped while a shout is on its way: that one goes out, and nothing is armed for another.
  window_->OnShoutButton();
  window_->OnShoutTimer();
  window_->OnShoutButton();
  EXPECT_EQ(window_->shoutButton()->text(), Q(u"开始喊话"));
  ASSERT_TRUE(WaitForFibers(kLongMs));
  ASSERT_TRUE(WaitPumpingUntil([&] { return Chats().size() == 2; }, kLongMs));
  EXPECT_FALSE(window_->shoutTimer()->isActive());
}

TEST_F(ModesE2eTest, ShoutIntervalsThatAreNoPositiveNumberArmNothing) {
  auto session = LogIn("10001");
  // Zero, text that is no number, empty and negative intervals all leave the timer off.
  for (const char* interval : {"0", "abc", "", "-5"}) {
    window_->shoutIntervalBox()->setText(QString::fromLatin1(interval));
    window_->OnShoutButton();
    EXPECT_FALSE(window_->shoutTimer()->isActive()) << interval;
    window_->OnShoutButton();
  }
  // A number too large for an int still arms a timer with a positive interval.
  window_->shoutIntervalBox()->setText(QStringLiteral("99999999999"));
  window_->OnShoutButton();
  EXPECT_TRUE(window_->shoutTimer()->isActive());
  EXPECT_GT(window_->shoutTimer()->interval(), 0);
  window_->OnShoutButton();
  // Pressing the button alone never sends a chat.
  EXPECT_TRUE(Chats().empty());
}

TEST_F(ModesE2eTest, AShoutTickWithoutASelectedAccountSendsNothing) {
  auto session = LogIn("10001");
  // With no account selected a tick sends nothing, yet the timer is armed again; once stopped, a
  // tick re-arms nothing.
  g_selected_account = 0;
  window_->OnShoutButton();
  window_->OnShoutTimer();
  ASSERT_TRUE(WaitForFibers(kLongMs));
  EXPECT_TRUE(window_->shoutTimer()->isActive());
  window_->OnShoutButton();
  window_->OnShoutTimer();
  EXPECT_FALSE(window_->shoutTimer()->isActive());
  WaitPumping(200);
  EXPECT_TRUE(Chats().empty());
}

}  // namespace
