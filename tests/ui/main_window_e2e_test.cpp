// The main window's account menu and page buttons against the loopback game server, with the
// game page served over loopback HTTP for the reconnect.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "automation/account_commands.h"
#include "core/account_list.h"
#include "core/account_list_model.h"
#include "core/account_settings.h"
#include "core/http_client.h"
#include "core/panel_refresh.h"
#include "core/protocol.h"
#include "link/game_link.h"
#include "link/game_login.h"
#include "link/game_page.h"
#include "core/session_ref.h"
#include "platform/game_socket.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/http_test_server.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"
#include "ui/account_info_panel.h"
#include "ui/main_window.h"

namespace {

constexpr char kPlayer[] = "Mod_Player_Base";
constexpr char kKey[] = "10001";
constexpr int kLongMs = 600000;

// Builds a game page whose script adds each parameter to the flashvars string as a separate `+
// "&name=value"` line ending in CRLF. The port is the fake server's game port, passed in by SetUp,
// so the page points the session at that server.
std::string GamePage(int port) {
  const std::pair<const char*, std::string> params[] = {
      {"server_id", "7"},     {"ip", "127.0.0.1"},     {"port", std::to_string(port)},
      {"player_name", "bob"}, {"hash_code", "HASH"},   {"time", "1700000000"},
      {"source", "qzone"},    {"regdate", "20200101"}, {"plat_form", "2"},
      {"is_yellow_vip", "1"}, {"yellow_vip_level", "3"}, {"qq_level", "25"},
      {"regplatform", "3"}};
  std::string page = "<html><script>\r\nvar flashvars = \"\"\r\n";
  for (const auto& [name, value] : params) page += "  + \"&" + std::string(name) + "=" + value + "\"\r\n";
  return page + "</script></html>";
}

// get_player_info: the nickname, the level, then zeros.
std::string PlayerInfoValues(const std::string& nickname, int level) {
  // For ("xian", 45) this gives ["xian",45,0,...,0], which has 29 entries. The loop covers indices
  // 1 to 28, and only index 1 carries the level.
  std::string values = "[\"" + nickname + "\"";
  for (int i = 1; i < 29; ++i) values += "," + std::to_string(i == 1 ? level : 0);
  return values + "]";
}

// Each test gets a fresh fake game server, a loopback HTTP server for the game page and a shown
// MainWindow. Process-wide state is swapped in SetUp and restored in TearDown: the session list,
// the selected account, the policy port and the web-page opener.
class MainWindowE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  // ReleaseAllSessions and g_selected_account = 0 make every test start with no accounts. The
  // policy port is swapped with std::exchange so TearDown can restore the previous value.
  void SetUp() override {
    ReleaseAllSessions();
    g_selected_account = 0;
    server_ = std::make_unique<FakeGameServer>();
    old_policy_port_ = std::exchange(g_policy_port, server_->PolicyPort());
    server_->SetZeroReplies(true);
    server_->Reply(kPlayer, "login", "[9,812,0,0]");
    server_->Reply(kPlayer, "get_player_info", PlayerInfoValues("xian", 45));
    SetPage(GamePage(server_->GamePort()));
    // The handler reads page_ under page_mutex_, the same lock SetPage takes. This lets a test
    // replace the page between requests, as the failed-reenter test does.
    http_.Handle("", "/game", [this](const HttpTestRequest&) {
      std::lock_guard lock(page_mutex_);
      return HttpTestResponse::Text(page_);
    });
    // Opening a web page only records the URL, so tests can check what would have been opened.
    g_open_web_page = [this](std::string_view url) { opened_.emplace_back(url); };
    window_ = std::make_unique<MainWindow>();
    window_->show();
    SetLogBox(&log_);
  }

  // Teardown order: hide the account menu, then destroy the window, then detach the log box. After
  // that the globals swapped in SetUp are put back.
  void TearDown() override {
    if (window_->accountMenu()->isVisible()) window_->accountMenu()->hide();
    window_.reset();
    SetLogBox(nullptr);
    ReleaseAllSessions();
    g_selected_account = 0;
    g_policy_port = old_policy_port_;
    g_open_web_page = nullptr;
    SetQuitting(false);
  }

  void SetPage(std::string page) {
    std::lock_guard lock(page_mutex_);
    page_ = std::move(page);
  }

  // LogIn parses the game page fetched over HTTP into a new session and adds it. AddSession
  // returns the new count n, so the session sits at index n - 1. Connecting and logging in must
  // each return 1. The server's request record and the log are then cleared, so a test sees only
  // what its own actions cause.
  std::shared_ptr<AccountSession> LogIn(const std::string& key = kKey) {
    AccountSession login;
    login.connection.account_key = key;
    login.connection.game_url = http_.Url("/game");
    ParseGamePage(login, Utf8ToText(HttpRequest(login.connection.game_url)));
    const int32_t n = AddSession(login);
    auto session = g_sessions[static_cast<size_t>(n - 1)];
    EXPECT_EQ(ConnectGame(*session), 1);
    EXPECT_EQ(LoginGame(*session), 1);
    server_->ClearRequests();
    log_.text.clear();
    return session;
  }

  // Matches the caption exactly and returns nullptr when no action has that text.
  QAction* MenuAction(const char16_t* caption) const {
    for (QAction* a : window_->accountMenu()->actions()) {
      if (a->text() == QString::fromUtf16(caption)) return a;
    }
    return nullptr;
  }
  // Accounts are numbered from 1 and rows from 0, so account n is row n - 1. The right click
  // builds the menu for that row. The menu is hidden again before the action is triggered
  // directly.
  void Choose(int32_t n, const char16_t* caption) {
    AccountListRows().SetCurrentRow(n - 1);
    ASSERT_TRUE(window_->OnAccountListRightClick(QPoint(10, 10)));
    window_->accountMenu()->hide();
    MenuAction(caption)->trigger();
    ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  }
  template <typename T>
  T* Find(const char16_t* name) const {
    return window_->findChild<T*>(QString::fromUtf16(name));
  }
  bool LogHas(const std::string& part) {
    return WaitPumpingUntil([&] { return log_.text.find(part) != std::string::npos; }, kLongMs);
  }

  // Members are built in declaration order and destroyed in reverse. The window, declared late,
  // therefore goes before the servers and the log it uses.
  ScopedRunDirectory run_directory_;
  SteppingWaitClock clock_{50};
  WaitCountdownTicker ticker_{50};
  RecordingLogBox log_;
  FakeHotKeyRegistrar hot_keys_;
  HttpTestServer http_;
  std::unique_ptr<FakeGameServer> server_;
  std::unique_ptr<MainWindow> window_;
  std::vector<std::string> opened_;
  int old_policy_port_ = 0;
  std::mutex page_mutex_;
  std::string page_;
};

// The first refresh sends exactly two requests, and the panel label shows the nickname and level
// from the get_player_info reply.
TEST_F(MainWindowE2eTest, RefreshRequestsThePlayerAndRedrawsThePanel) {
  auto session = LogIn();
  auto* name = window_->infoPanel()->findChild<QLabel*>(QStringLiteral(u"基本标签1"));
  Choose(1, u"刷新");
  EXPECT_EQ(server_->ActionsAndValues(),
            (std::vector<std::string>{"get_player_info []", "get_game_assistant_info []"}));
  EXPECT_EQ(name->text(), QStringLiteral("xian\n\n45-[-]\n\n"));

  // A silent server: the panel is redrawn from what the session holds, after the waits.
  server_->Silence(kPlayer, "get_player_info");
  server_->Silence(kPlayer, "get_game_assistant_info");
  // With both requests silenced, changing the held nickname to "held" is the only way "held" can
  // reach the label. The label therefore proves the redraw uses session data.
  session->player.nickname = "held";
  Choose(1, u"刷新");
  EXPECT_EQ(name->text(), QStringLiteral("held\n\n45-[-]\n\n"));
}

TEST_F(MainWindowE2eTest, ReenterGameByRowState) {
  // Each case gives a row state before the reenter and the state expected after it. Only the
  // disconnected state changes back to running; the other two states are kept.
  const struct {
    const char8_t* before;
    const char8_t* after;
  } cases[] = {{u8"连接断开", u8"正常运行"}, {u8"暂停运行", u8"暂停运行"},
               {u8"停止工作", u8"停止工作"}};
  for (const auto& c : cases) {
    // Sessions are released first so the fresh login is always account 1.
    ReleaseAllSessions();
    auto session = LogIn();
    SetRowState(1, Gbk(c.before));
    const int links = server_->ConnectionCount();
    Choose(1, u"重进游戏");
    ASSERT_TRUE(LogHas(Gbk(u8"->登录游戏成功！"))) << log_.text;
    EXPECT_NE(log_.text.find(Gbk(u8"->重新连接成功！")), std::string::npos);
    EXPECT_EQ(RowState(1), Gbk(c.after));
    // Exactly one new connection to the game server is made per reenter.
    EXPECT_EQ(server_->ConnectionCount(), links + 1);
  }
}

TEST_F(MainWindowE2eTest, FailedReenterKeepsTheRowAndLetsTheSocketGo) {
  auto session = LogIn();
  SetRowState(1, kRunStateDisconnected);
  // A page without flashvars makes the reconnect fail. The row keeps its disconnected state and
  // the session holds no socket afterwards.
  SetPage("<html>no game here</html>");
  Choose(1, u"重进游戏");
  ASSERT_TRUE(LogHas(Gbk(u8"失败"))) << log_.text;
  EXPECT_EQ(RowState(1), Gbk(u8"连接断开"));
  EXPECT_FALSE(session->connection.socket);
}

TEST_F(MainWindowE2eTest, ReenterDuringARunningReconnectIsRefused) {
  auto session = LogIn();
  // With the reconnecting flag already set, the reenter only logs a wait message. No connection is
  // made and the socket is unchanged. The flag is cleared at the end so teardown does not see it.
  session->connection.reconnecting = true;
  const int links = server_->ConnectionCount();
  auto socket = session->connection.socket;
  Choose(1, u"重进游戏");
  WaitPumping(200);
  EXPECT_NE(log_.text.find(Gbk(u8"->正在重新连接，请稍候")), std::string::npos) << log_.text;
  EXPECT_EQ(server_->ConnectionCount(), links);
  EXPECT_EQ(session->connection.socket, socket);
  session->connection.reconnecting = false;
}

TEST_F(MainWindowE2eTest, WebGameClearsAutoReconnectAndReenterRestoresIt) {
  auto session = LogIn();
  // The setting is saved as 1 before the web game is opened. Opening sets it to 0, and the reenter
  // brings it back to 1.
  session->settings.auto_reconnect = 1;
  ASSERT_EQ(SaveAccountSettings(*session), 1);
  Choose(1, u"打开网页游戏");
  EXPECT_EQ(session->settings.auto_reconnect, 0);
  EXPECT_EQ(opened_, std::vector<std::string>{http_.Url("/game")});
  Choose(1, u"重进游戏");
  ASSERT_TRUE(LogHas(Gbk(u8"->登录游戏成功！")));
  EXPECT_EQ(session->settings.auto_reconnect, 1);

  // Another scheme is not opened, and the address stays out of the log.
  session->connection.game_url = "file:///etc/passwd";
  Choose(1, u"打开网页游戏");
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_NE(log_.text.find(Gbk(u8"->游戏地址无效，未打开")), std::string::npos);
  EXPECT_EQ(log_.text.find("passwd"), std::string::npos);
}

TEST_F(MainWindowE2eTest, LeaveGameClosesTheLinkAndMovesTheRows) {
  LogIn("10001");
  LogIn("10002");
  // There are three accounts and the third is selected. The hosting button is enabled by hand so
  // that its disabling by the leave can be seen.
  auto third = LogIn("10003");
  EXPECT_EQ(server_->OpenConnectionCount(), 3);
  g_selected_account = 3;
  window_->hostingButton()->setEnabled(true);
  Choose(1, u"退出游戏");
  // Removing account 1 shifts the others down. The third account lands at index 1, the selection
  // moves from 3 to 2 and the current row becomes 1. Only two server connections stay open.
  ASSERT_TRUE(WaitPumpingUntil([] { return g_sessions.size() == 2; }, kLongMs));
  EXPECT_TRUE(WaitPumpingUntil([&] { return server_->OpenConnectionCount() == 2; }, kLongMs));
  EXPECT_EQ(g_selected_account, 2);
  EXPECT_EQ(g_sessions[1], third);
  EXPECT_EQ(CurrentAccountRow(), 1);
  EXPECT_FALSE(window_->hostingButton()->isEnabled());
  EXPECT_FALSE(window_->hostToServerAction()->isEnabled());
}

// A refresh whose account leaves while it waits touches no row afterwards.
TEST_F(MainWindowE2eTest, CommandOfARemovedAccountTouchesNothing) {
  LogIn("10001");
  LogIn("10002");
  server_->Silence(kPlayer, "get_player_info");
  auto* name = window_->infoPanel()->findChild<QLabel*>(QStringLiteral(u"基本标签1"));
  const QString before = name->text();
  // The timer fires 20 ms after the refresh starts, while it waits on the silenced
  // get_player_info. Account 1 is removed mid-wait, so the label keeps its text and
  // get_game_assistant_info is never sent.
  QTimer::singleShot(20, [] { RemoveAccount(1); });
  Choose(1, u"刷新");
  EXPECT_EQ(name->text(), before);
  EXPECT_EQ(server_->CountOf(kPlayer, "get_game_assistant_info"), 0);
}

TEST_F(MainWindowE2eTest, PageButtonsSendTheirRequests) {
  auto session = LogIn();
  g_selected_account = 1;
  session->player.main_role_id = 900;
  // fill rebuilds the session's lists and redraws every page, so each case starts from the same
  // rows. For example, research row 1 holds id 55, equipment row 0 holds entry 70, pack row 0
  // holds position 4 and farmland row 0 holds land 11.
  auto fill = [&] {
    AccountSession& s = *session;
    s.research.assign(2, ResearchEntry{});
    s.research[1].research_id = 55;
    s.equipment.assign(1, ItemEntry{});
    s.equipment[0].entry_id = 70;
    s.pack_items.assign(1, ItemEntry{});
    s.pack_items[0].pack_position = 4;
    s.roles.assign(2, RoleEntry{});
    s.roles[0].role_id = 900;
    s.roles[1].role_id = 901;
    s.farmlands.assign(1, FarmlandEntry{});
    s.farmlands[0].land_id = 11;
    ShowResearchList(s);
    ShowEquipmentList(s);
    ShowBackpack(s);
    ShowPartnerList(s);
    ShowHerbGarden(s);
  };
  auto select = [&](const char16_t* list, int row) {
    auto* view = Find<QTreeWidget>(list);
    view->setCurrentItem(view->topLevelItem(row));
  };
  // Each case clicks a button, optionally after selecting a row of a list, and lists every request
  // expected in order. An empty list means the click must send nothing, as for an upgrade with no
  // row selected.
  const struct {
    const char16_t* button;
    const char16_t* list;  // a row of it selected first
    int row;
    std::vector<std::string> sent;
  } cases[] = {
      {u"奇术按钮", nullptr, 0, {"research_list [0]"}},
      {u"奇术升级按钮", u"奇术_列表框", 1, {"research_upgrade [55]"}},
      {u"奇术升级按钮", nullptr, 0, {}},
      {u"装备按钮", nullptr, 0, {"get_role_equip_list [900]"}},
      {u"强化按钮", u"装备_列表框", 0, {"upgrade_equip [70,1]"}},
      {u"查看按钮", nullptr, 0, {"get_player_pack_item_list []"}},
      {u"背包按钮", nullptr, 0, {}},
      {u"出售按钮", u"背包_列表框", 0, {"player_sell_item [4]"}},
      {u"伙伴按钮", nullptr, 0, {"get_role_list [812]"}},
      {u"药园按钮", nullptr, 0, {"get_farmlandinfo_list []"}},
      {u"种植按钮", u"药园_列表框", 0,
       {"plant_herbs [11,901,2]", "harvest [11]", "get_farmlandinfo_list []"}},
  };
  for (const auto& c : cases) {
    fill();
    // Selections left over from the previous case are cleared in all four lists. Otherwise a row
    // chosen earlier would feed a button that expects none.
    for (const char16_t* list : {u"奇术_列表框", u"装备_列表框", u"背包_列表框", u"药园_列表框"}) {
      Find<QTreeWidget>(list)->setCurrentItem(nullptr);
      Find<QTreeWidget>(list)->clearSelection();
    }
    if (c.list) select(c.list, c.row);
    server_->ClearRequests();
    Find<QPushButton>(c.button)->click();
    ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
    WaitPumping(100);
    EXPECT_EQ(server_->ActionsAndValues(), c.sent) << QString::fromUtf16(c.button).toStdString();
    // Every button must be enabled again once its command has finished.
    EXPECT_TRUE(Find<QPushButton>(c.button)->isEnabled());
    // "升级" and "强化" redraw their list with the row still selected.
    if (c.list && (c.button == std::u16string_view(u"奇术升级按钮") ||
                   c.button == std::u16string_view(u"强化按钮"))) {
      auto* view = Find<QTreeWidget>(c.list);
      ASSERT_NE(view->currentItem(), nullptr);
      EXPECT_EQ(view->indexOfTopLevelItem(view->currentItem()), c.row);
    }
  }

  // A second sale of the same row before a redraw sells nothing.
  fill();
  select(u"背包_列表框", 0);
  // The first sale goes out, and its requests are cleared before the second click. Only the second
  // click is checked, and it must send nothing.
  Find<QPushButton>(u"出售按钮")->click();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  server_->ClearRequests();
  Find<QPushButton>(u"出售按钮")->click();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  WaitPumping(100);
  EXPECT_TRUE(server_->ActionsAndValues().empty());

  // Without partners the role box gives -1, sent unchanged.
  session->roles.clear();
  ShowPartnerList(*session);
  server_->ClearRequests();
  Find<QPushButton>(u"装备按钮")->click();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  EXPECT_EQ(server_->ActionsAndValues(), std::vector<std::string>{"get_role_equip_list [-1]"});

  // The research reply's rows reach the page.
  server_->Reply("Mod_Research_Base", "research_list", "[[[0,55,3,0,40,1,100,0]],7,0,0]");
  Find<QPushButton>(u"奇术按钮")->click();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  auto* research = Find<QTreeWidget>(u"奇术_列表框");
  ASSERT_EQ(research->topLevelItemCount(), 1);
  EXPECT_EQ(research->topLevelItem(0)->text(3), QStringLiteral("3"));
  EXPECT_EQ(research->topLevelItem(0)->text(2), QStringLiteral(u"攻法"));
}

TEST_F(MainWindowE2eTest, PageButtonsNeedTheSelectedAccountsLists) {
  auto first = LogIn("10001");
  auto second = LogIn("10002");
  // Only the first account's backpack and herb garden are drawn, and one row of each is selected.
  first->pack_items.assign(1, ItemEntry{});
  first->pack_items[0].pack_position = 4;
  ShowBackpack(*first);
  first->farmlands.assign(1, FarmlandEntry{});
  ShowHerbGarden(*first);
  Find<QTreeWidget>(u"背包_列表框")->setCurrentItem(Find<QTreeWidget>(u"背包_列表框")->topLevelItem(0));
  Find<QTreeWidget>(u"药园_列表框")->setCurrentItem(Find<QTreeWidget>(u"药园_列表框")->topLevelItem(0));

  // No selected account: nothing.
  g_selected_account = 0;
  Find<QPushButton>(u"出售按钮")->click();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  Find<QPushButton>(u"奇术按钮")->click();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  WaitPumping(100);
  EXPECT_TRUE(server_->ActionsAndValues().empty());

  // The lists are the first account's, the second is selected.
  g_selected_account = 2;
  Find<QPushButton>(u"出售按钮")->click();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  Find<QPushButton>(u"种植按钮")->click();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  WaitPumping(100);
  EXPECT_TRUE(server_->ActionsAndValues().empty());
  EXPECT_NE(log_.text.find(Gbk(u8"[10002]->列表不是当前帐号的，请先刷新列表")), std::string::npos)
      << log_.text;

  // Selecting account 1 again makes the same selected row sell position 4.
  g_selected_account = 1;
  Find<QPushButton>(u"出售按钮")->click();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the command runs in its fiber
  EXPECT_EQ(server_->ActionsAndValues(), std::vector<std::string>{"player_sell_item [4]"});
}

// Closing with OK ends the event loop at once, even while a routine waits for ten minutes.
TEST_F(MainWindowE2eTest, ClosingWhileARoutineWaitsEndsAtOnce) {
  auto session = LogIn();
  SetWaitClock(nullptr);  // wall time from here
  // Every message box is answered OK, and exactly one box must be shown on close.
  RecordingMessageBoxes boxes(MessageAnswer::kOk);
  bool wait_ended = false;
  QElapsedTimer since_close;
  // The 600000 ms wait starts at 0 ms and the close comes at 100 ms. The 20000 ms timer exits with
  // code 1, so an exec result of 0 shows the close ended the loop. wait_ended shows the wait
  // returned within the 1000 ms bound rather than running its full length.
  QTimer::singleShot(0, [&] {
    SessionRef(*session).Wait(600000);
    wait_ended = true;
  });
  QTimer::singleShot(100, [&] {
    since_close.start();
    window_->close();
  });
  QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_LT(since_close.elapsed(), 1000);
  EXPECT_TRUE(wait_ended);
  EXPECT_EQ(boxes.shown.size(), 1u);
}

}  // namespace
