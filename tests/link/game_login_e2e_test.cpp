// An account's way from its game page to a loaded session, and back after its link closed or
// went silent: a loopback HTTP server serves the game page, the fake game server plays the game.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "automation/automation_cycle.h"
#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_list_model.h"
#include "core/account_settings.h"
#include "core/http_client.h"
#include "core/panel_refresh.h"
#include "core/protocol.h"
#include "link/game_link.h"
#include "link/game_login.h"
#include "link/game_page.h"
#include "login/game_hand_over.h"
#include "platform/fiber.h"
#include "platform/game_socket.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/http_test_server.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

constexpr char kPlayer[] = "Mod_Player_Base";
constexpr char kKey[] = "10001";
constexpr char kHash[] = "SECRETHASH";
// Longer than 1,024 characters: the whole cookie text is kept.
const std::string kCookie = "COOKIESECRET" + std::string(1500, 'c');
// Generous: the stepping clock makes a second of it a few real milliseconds.
constexpr int kLongMs = 600000;

using Params = std::vector<std::pair<std::string, std::string>>;

// A game page as the QQ portals write it: every parameter in double quotes of its own.
std::string GamePage(const Params& params) {
  std::string page = "<html><script>\r\nvar flashvars = \"\"\r\n";
  for (const auto& [name, value] : params) page += "  + \"&" + name + "=" + value + "\"\r\n";
  return page + "</script></html>";
}

Params QqParams(int port) {
  return {{"server_id", "7"},        {"ip", "127.0.0.1"},      {"port", std::to_string(port)},
          {"player_name", "bob"},    {"hash_code", kHash},     {"time", "1700000000"},
          {"source", "qzone"},       {"regdate", "20200101"},  {"plat_form", "2"},
          {"is_yellow_vip", "1"},    {"yellow_vip_level", "3"}, {"qq_level", "25"},
          {"regplatform", "3"}};
}

Params YaowanParams(int port) {
  return {{"ip", "127.0.0.1"},   {"port", std::to_string(port)}, {"player_name", "bob"},
          {"hash_code", kHash},  {"time", "1700000000"},         {"source", "yaowan"},
          {"regdate", "1"},      {"id_card", "ID42"},            {"server_id", "9"}};
}

// The reply to get_player_info: the nickname, then 28 numbers.
std::string PlayerInfoValues(const std::string& nickname) {
  std::string values = "[\"" + nickname + "\"";
  for (int i = 1; i < 29; ++i) values += "," + std::to_string(i == 1 ? 30 : 0);
  return values + "]";
}

std::vector<std::string> ActionsOf(const std::vector<FakeRequest>& requests) {
  std::vector<std::string> actions;
  for (const FakeRequest& r : requests) actions.push_back(r.action);
  return actions;
}

class GameLoginE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    old_policy_port_ = std::exchange(g_policy_port, server_->PolicyPort());
    server_->SetZeroReplies(true);
    server_->Reply(kPlayer, "login", "[9,812,0,0]");
    server_->Reply(kPlayer, "get_player_info", PlayerInfoValues("xian"));
    SetPage(GamePage(QqParams(server_->GamePort())));
    http_.Handle("", "/game", [this](const HttpTestRequest&) {
      std::lock_guard lock(page_mutex_);
      return HttpTestResponse::Text(page_).With("Set-Cookie", std::string("sid=") + kCookie +
                                                                 "; Path=/");
    });
  }

  void TearDown() override {
    ReleaseAllSessions();
    g_policy_port = old_policy_port_;
    g_panel_refreshers = {};
    g_automation_hooks = {};
    SetGamePageParser(kShortLoginPlatform, nullptr);
  }

  void SetPage(std::string page) {
    std::lock_guard lock(page_mutex_);
    page_ = std::move(page);
  }

  // What a login path does with the game page up to the listed session.
  std::shared_ptr<AccountSession> ListFromGamePage(const std::string& platform = "",
                                                   const std::string& key = kKey) {
    AccountSession login;
    login.connection.account_key = key;
    login.connection.game_url = http_.Url("/game");
    const std::string page = Utf8ToText(HttpRequest(login.connection.game_url));
    ParseGamePage(login, page);
    if (!platform.empty()) login.account.platform = platform;
    const int32_t n = AddSession(login);
    return g_sessions[static_cast<size_t>(n - 1)];
  }

  std::shared_ptr<AccountSession> LogIn(const std::string& platform = "") {
    auto session = ListFromGamePage(platform);
    EXPECT_EQ(ConnectGame(*session), 1);
    EXPECT_EQ(LoginGame(*session), 1);
    return session;
  }

  // The window's one-second timer, fast.
  void RunSecondTimer(int period_ms) {
    QObject::connect(&second_timer_, &QTimer::timeout, [] { OnSecondTimer(); });
    second_timer_.start(period_ms);
  }

  // The window's execute timer, fast, as the window runs it: the tick posted, the timer resting
  // until the tick has ended.
  void RunExecuteTimer(int period_ms) {
    QObject::connect(&execute_timer_, &QTimer::timeout, [this, period_ms] {
      execute_timer_.stop();
      QMetaObject::invokeMethod(
          &execute_timer_,
          [this, period_ms] {
            OnExecuteTimer();
            execute_timer_.start(period_ms);
          },
          Qt::QueuedConnection);
    });
    execute_timer_.start(period_ms);
  }

  bool LogHas(const std::string& part, int timeout_ms = kLongMs) {
    return WaitPumpingUntil([&] { return log_.text.find(part) != std::string::npos; }, timeout_ms);
  }

  ScopedRunDirectory run_directory_;
  SteppingWaitClock clock_{50};
  RecordingLogBox log_;
  FakeHotKeyRegistrar hot_keys_;
  HttpTestServer http_;
  std::unique_ptr<FakeGameServer> server_;
  int old_policy_port_ = 0;
  QTimer second_timer_;
  QTimer execute_timer_;
  std::mutex page_mutex_;
  std::string page_;
};

TEST_F(GameLoginE2eTest, LoginAndDataLoadInTheirOrderWithTheSettingsLast) {
  {
    AccountSession stored;  // the account's settings file from an earlier run
    stored.account.game_server_id = "7";
    stored.connection.account_key = kKey;
    stored.settings.auto_reconnect = 1;
    ASSERT_EQ(SaveAccountSettings(stored), 1);
  }
  std::vector<std::string> panels;
  auto record = [&](const char* name) {
    return [&panels, name](AccountSession& s) {
      panels.push_back(std::string(name) + (s.settings.auto_reconnect ? " after" : ""));
    };
  };
  g_panel_refreshers.account_info = record("info");
  g_panel_refreshers.partner_list = record("partners");
  g_panel_refreshers.backpack = record("backpack");
  g_panel_refreshers.equipment_list = record("equipment");
  g_panel_refreshers.accepted_quest_list = record("quests");
  g_panel_refreshers.herb_garden = record("herbs");
  g_panel_refreshers.research_list = record("research");

  // With intercepts left the load asks for the robbery cool-down.
  server_->Reply("Mod_TakeBible_Base", "open_take_bible", "[[],0,4,0,2,0,0,0,0]");
  auto session = ListFromGamePage();
  EXPECT_EQ(RowState(1), Gbk(u8"暂停运行"));
  EXPECT_EQ(RowTime(1), "180");

  ASSERT_EQ(ConnectGame(*session), 1);
  EXPECT_EQ(session->connection.link_state, "step2");
  EXPECT_EQ(server_->PolicyRequestCount(), 1);
  EXPECT_EQ(server_->OpeningLine(1), "GET / HTTP/1.1\r\nHost: 127.0.0.1:" +
                                         std::to_string(server_->GamePort()) + "\r\n\r\n");
  EXPECT_EQ(server_->RequestCount(), 0u);

  ASSERT_EQ(LoginGame(*session), 1);
  EXPECT_EQ(session->connection.link_state, "online");
  EXPECT_EQ(session->connection.player_id, "812");
  EXPECT_EQ(session->player.nickname, "xian");

  EXPECT_EQ(LoadAccountData(*session), 1);
  const std::vector<FakeRequest> requests = server_->Requests();
  EXPECT_EQ(ActionsOf(requests),
            (std::vector<std::string>{
                "login", "get_player_info", "server_time", "get_game_assistant_info",
                "get_role_list", "get_player_pack_item_list", "list_player_quest",
                "get_farmlandinfo_list", "research_list", "enter_town", "get_activity_info",
                "get_world_boss_list", "get_multiple_mission_status", "get_heroes_open_time",
                "open_take_bible", "get_rob_take_bible_cd_time", "close_take_bible"}));
  for (const FakeRequest& r : requests) EXPECT_EQ(r.error, "") << r.action;
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].values,
            std::string(R"(["bob",")") + kHash +
                R"(","1700000000","qzone",20200101,1,1,0,3,0,0,0,0,25,0,0,0,"",3])");
  EXPECT_EQ(requests[4].values, "[812]");
  EXPECT_EQ(panels, (std::vector<std::string>{"info", "partners", "backpack", "equipment",
                                              "quests", "herbs", "research"}));
  EXPECT_EQ(session->settings.auto_reconnect, 1);
  EXPECT_EQ(log_.text.find(kHash), std::string::npos) << log_.text;
}

TEST_F(GameLoginE2eTest, PageWithoutRegdateStillLogsIn) {
  Params params = QqParams(server_->GamePort());
  std::erase_if(params, [](const auto& p) { return p.first == "regdate"; });
  SetPage(GamePage(params));
  auto session = LogIn();
  ASSERT_EQ(server_->CountOf(kPlayer, "login"), 1);
  const FakeRequest login = server_->Requests()[0];
  EXPECT_EQ(login.error, "");
  EXPECT_EQ(login.values.substr(0, login.values.find(",1,1,")),
            std::string(R"(["bob",")") + kHash + R"(","1700000000","qzone",0)");
}

// The reply ends the login's wait: nothing counts its 30 s down here.
TEST_F(GameLoginE2eTest, RefusedLoginLogsWhyAndFailsAtTheReply) {
  struct Case {
    int code;
    const char8_t* text;
  } cases[] = {
      {11, u8"登陆失败，还未创建角色"},
      {17, u8"登陆失败，创建角色已经存在"},
      {13, u8"登陆失败，帐号被限制登陆"},
  };
  WaitCountdownTicker ticker(1000);
  for (const Case& c : cases) {
    ReleaseAllSessions();
    server_->ClearRequests();
    log_.text.clear();
    server_->Reply(kPlayer, "login", "[" + std::to_string(c.code) + ",0,0,0]");
    auto session = ListFromGamePage();
    ASSERT_EQ(ConnectGame(*session), 1);
    EXPECT_EQ(LoginGame(*session), 0) << c.code;
    EXPECT_EQ(session->connection.player_id, "") << c.code;
    EXPECT_EQ(session->connection.link_state, "step3") << c.code;
    EXPECT_NE(log_.text.find(std::string("[") + kKey + "]" + Gbk(c.text)), std::string::npos)
        << c.code << log_.text;
    EXPECT_EQ(ActionsOf(server_->Requests()), std::vector<std::string>{"login"}) << c.code;
  }
  EXPECT_EQ(ticker.expired(), 0);
}

TEST_F(GameLoginE2eTest, HandshakeAnswersThatNeverComeCostTheirWaitOnly) {
  server_->SetPolicySilent(true);
  server_->SetOpeningSilent(true);
  RunSecondTimer(5);
  auto session = ListFromGamePage();
  EXPECT_EQ(ConnectGame(*session), 1);
  EXPECT_EQ(session->connection.link_state, "step2");
  EXPECT_EQ(server_->PolicyRequestCount(), 1);
  EXPECT_EQ(server_->ConnectionCount(), 1);
  EXPECT_EQ(server_->OpenPolicyConnectionCount(), 0);  // its socket is gone with its step
}

// Policy servers often close right after their answer; that is not the game link closing.
TEST_F(GameLoginE2eTest, PolicyServerClosingIsNoDisconnection) {
  server_->SetPolicyClosesAfterAnswer(true);
  auto session = ListFromGamePage();
  session->settings.auto_reconnect = 1;
  ASSERT_EQ(ConnectGame(*session), 1);
  ASSERT_EQ(LoginGame(*session), 1);
  WaitPumping(1000);
  EXPECT_EQ(log_.text, "");
  EXPECT_EQ(RowState(1), Gbk(u8"暂停运行"));
  EXPECT_EQ(server_->ConnectionCount(), 1);
}

TEST_F(GameLoginE2eTest, ConnectFailsWithoutAServer) {
  struct Case {
    const char* name;
    std::string host;
    int policy_port;
  } cases[] = {
      {"no host", "", server_->PolicyPort()},
      {"policy port closed", "127.0.0.1", 1},
  };
  for (const Case& c : cases) {
    ReleaseAllSessions();
    g_policy_port = c.policy_port;
    auto session = ListFromGamePage();
    session->connection.host = c.host;
    EXPECT_EQ(ConnectGame(*session), 0) << c.name;
    EXPECT_EQ(session->connection.link_state, "step1") << c.name;
  }
  EXPECT_EQ(server_->ConnectionCount(), 0);
}

// A port of 127.0.0.1 where a connect is never answered: the listener's queue is full and it
// never accepts, so the system drops every further connection attempt unanswered.
class DeafListener {
 public:
  DeafListener() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listen_fd_, 0) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    filler_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(filler_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0) port_ = 0;
  }
  ~DeafListener() {
    if (filler_fd_ >= 0) close(filler_fd_);
    if (listen_fd_ >= 0) close(listen_fd_);
  }
  int port() const { return port_; }

 private:
  int listen_fd_ = -1;
  int filler_fd_ = -1;
  int port_ = 0;
};

// A wait clock that stands still while held, so that the connects under way cannot time out
// before the test has looked at them; released, it runs on by step_ms a reading. The clock it
// replaced is put back when it goes.
class HeldWaitClock : public WaitClock {
 public:
  HeldWaitClock(int64_t step_ms, WaitClock* replaced) : step_ms_(step_ms), replaced_(replaced) {
    SetWaitClock(this);
  }
  ~HeldWaitClock() override { SetWaitClock(replaced_); }
  int64_t NowMs() override { return held ? now_ : now_ += step_ms_; }
  bool held = true;

 private:
  int64_t step_ms_;
  WaitClock* replaced_;
  int64_t now_ = 0;
};

// The row's states as the account list shows them, one entry per change.
class RowStates {
 public:
  RowStates() {
    connection_ = QObject::connect(&AccountListRows(), &QAbstractItemModel::dataChanged,
                                   [this] { states.push_back(RowState(1)); });
  }
  ~RowStates() { QObject::disconnect(connection_); }
  std::vector<std::string> states;

 private:
  QMetaObject::Connection connection_;
};

TEST_F(GameLoginE2eTest, ClosedLinkIsReconnectedAndTheRowGetsItsStateBack) {
  struct Case {
    const char8_t* before;
    const char8_t* after;
  } cases[] = {
      {u8"正常运行", u8"正常运行"},
      {u8"停止工作", u8"停止工作"},
      {u8"连接断开", u8"正常运行"},
  };
  for (const Case& c : cases) {
    ReleaseAllSessions();
    server_->ClearRequests();
    log_.text.clear();
    auto session = LogIn();
    session->settings.auto_reconnect = 1;
    SetRowState(1, Gbk(c.before));
    const int links = server_->ConnectionCount();
    RowStates rows;

    server_->Close();
    ASSERT_TRUE(LogHas(Gbk(u8"->登录游戏成功！"))) << log_.text;
    const std::string& log = log_.text;
    const size_t closed = log.find(std::string("] ") + kKey + ":" + Gbk(u8"断开连接") + "\r\n");
    const size_t connected = log.find(std::string("[") + kKey + "]->" + Gbk(u8"重新连接成功！"));
    const size_t logged_in = log.find(std::string("[") + kKey + "]->" + Gbk(u8"登录游戏成功！"));
    EXPECT_NE(closed, std::string::npos) << log;
    EXPECT_LT(closed, connected) << log;
    EXPECT_LT(connected, logged_in) << log;
    ASSERT_TRUE(WaitPumpingUntil([&] { return RowState(1) == Gbk(c.after); }, kLongMs));
    EXPECT_EQ(rows.states, (std::vector<std::string>{Gbk(u8"连接断开"), Gbk(c.after)}));
    EXPECT_EQ(session->connection.link_state, "online");
    EXPECT_EQ(server_->ConnectionCount(), links + 1);
    EXPECT_TRUE(WaitPumpingUntil([&] { return server_->OpenConnectionCount() == 1; }, kLongMs));
    // The player is refreshed on the new link.
    EXPECT_TRUE(server_->WaitForRequest(kPlayer, "get_game_assistant_info"));
    EXPECT_EQ(session->connection.cookies, std::string("sid=") + kCookie);
    EXPECT_EQ(log.find(kCookie), std::string::npos) << log;
    EXPECT_EQ(log.find(kHash), std::string::npos) << log;
  }
}

TEST_F(GameLoginE2eTest, WithoutAutoReconnectTheRowStaysDisconnected) {
  auto session = LogIn();
  SetRowState(1, kRunStateRunning);
  server_->Close();
  ASSERT_TRUE(LogHas(std::string(kKey) + ":" + Gbk(u8"断开连接")));
  WaitPumping(1000);
  EXPECT_EQ(RowState(1), Gbk(u8"连接断开"));
  EXPECT_EQ(session->connection.link_state, "offline");
  EXPECT_EQ(server_->ConnectionCount(), 1);
  EXPECT_EQ(log_.text.find(Gbk(u8"重新连接")), std::string::npos) << log_.text;
}

// The server takes the new link and closes it at the new login: that close only marks the link
// closed, the reconnect under way fails on its own and decides the row, and no second reconnect
// starts inside it.
TEST_F(GameLoginE2eTest, CloseDuringTheReconnectOnlyMarksTheLinkClosed) {
  struct Case {
    const char* name;
    bool by_close;  // else started as the watchdog and the automation cycle start it
    const char8_t* row_after;
    int close_lines;
  } cases[] = {
      {"after a close", true, u8"连接断开", 2},
      {"by the watchdog", false, u8"连接断开", 1},
  };
  const Bytes welcome = server_->Frame(kPlayer, "login", "[9,812,0,0]");
  RunSecondTimer(5);
  for (const Case& c : cases) {
    ReleaseAllSessions();
    server_->ClearRequests();
    log_.text.clear();
    const int first_link = server_->ConnectionCount() + 1;
    server_->AnswerWith(kPlayer, "login", [welcome, first_link](const FakeRequest& r) {
      return r.connection == first_link ? FakeAnswer{FakeSend{welcome}}
                                        : FakeAnswer{FakeSend{{}, 1, 0, true}};
    });
    auto session = LogIn();
    session->settings.auto_reconnect = 1;
    SetRowState(1, kRunStateRunning);
    if (c.by_close) {
      server_->Close();
      ASSERT_TRUE(LogHas(Gbk(u8"->登录游戏失败！"))) << c.name << log_.text;
    } else {
      EXPECT_EQ(ReconnectAccount(*session), 0) << c.name;
    }
    WaitPumping(2000);
    EXPECT_EQ(CountOf(log_.text, Gbk(u8"断开连接")), c.close_lines) << c.name << log_.text;
    EXPECT_EQ(CountOf(log_.text, Gbk(u8"重新连接成功！")), 1) << c.name << log_.text;
    EXPECT_EQ(CountOf(log_.text, Gbk(u8"->登录游戏失败！")), 1) << c.name << log_.text;
    EXPECT_EQ(server_->ConnectionCount(), first_link + 1) << c.name;
    EXPECT_EQ(RowState(1), Gbk(c.row_after)) << c.name;
    EXPECT_EQ(session->connection.link_state, "offline") << c.name;
    EXPECT_FALSE(session->connection.reconnecting) << c.name;
  }
}

// A running account whose server stops answering: the keep-alive goes out, nothing comes, the
// watchdog counts to 30 and the execute timer replaces the link, once.
TEST_F(GameLoginE2eTest, SilentServerIsReconnectedOnce) {
  server_->Silence(kPlayer, "server_time");
  auto session = LogIn();
  SetRowState(1, kRunStateRunning);
  int second_ticks = 0;
  QObject::connect(&second_timer_, &QTimer::timeout, [&] { ++second_ticks; });
  RunSecondTimer(5);
  RunExecuteTimer(5);

  OnPulseTimer();  // starts the keep-alive and returns
  ASSERT_TRUE(
      WaitPumpingUntil([&] { return server_->CountOf(kPlayer, "server_time") == 1; }, kLongMs));
  ASSERT_TRUE(LogHas(Gbk(u8"->登录游戏成功！"))) << log_.text;
  const int ticks_at_reconnect = second_ticks;
  ASSERT_TRUE(WaitPumpingUntil([&] { return second_ticks > ticks_at_reconnect + 100; }, kLongMs));
  EXPECT_EQ(server_->ConnectionCount(), 2);
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"重新连接成功！")), 1) << log_.text;
  EXPECT_EQ(session->countdowns[CountdownSlot::watchdog], 0);
  EXPECT_EQ(RowState(1), Gbk(u8"正常运行"));  // the watchdog's reconnect leaves the row alone
  EXPECT_EQ(log_.text.find(Gbk(u8"断开连接")), std::string::npos) << log_.text;
}

// A 要玩网 account goes on with its own page reading and its short login after a reconnect:
// through its portal's parser once that is registered, and without it still keeping its platform.
TEST_F(GameLoginE2eTest, ReconnectKeepsTheAccountsPlatformAndLogin) {
  for (bool with_parser : {false, true}) {
    ReleaseAllSessions();
    server_->ClearRequests();
    log_.text.clear();
    SetGamePageParser(kShortLoginPlatform,
                      with_parser ? [](AccountSession& s, std::string_view page) {
                        ParseGamePage(s, page);
                        s.account.platform = kShortLoginPlatform;
                        s.connection.login_params[5] = "FROM-PARSER";
                      }
                                  : GamePageParser{});
    SetPage(GamePage(YaowanParams(server_->GamePort())));
    auto session = ListFromGamePage(kShortLoginPlatform);
    session->connection.login_params[5] = "ID42";
    ASSERT_EQ(ConnectGame(*session), 1);
    ASSERT_EQ(LoginGame(*session), 1);
    EXPECT_EQ(ReconnectAccount(*session), 1) << with_parser;
    EXPECT_EQ(session->account.platform, kShortLoginPlatform);
    std::vector<std::string> logins;
    for (const FakeRequest& r : server_->Requests())
      if (r.module_number == 0 && r.action_number == 0) logins.push_back(r.action + r.values);
    const std::string first = std::string("login_short[\"bob\",\"") + kHash +
                              "\",\"1700000000\",\"yaowan\",1,\"ID42\"]";
    const std::string again = with_parser ? std::string("login_short[\"bob\",\"") + kHash +
                                                "\",\"1700000000\",\"yaowan\",1,\"FROM-PARSER\"]"
                                          : first;
    EXPECT_EQ(logins, (std::vector<std::string>{first, again})) << with_parser;
  }
}

// The user removes the account while its reconnect waits for the new login's reply: the
// reconnect ends at once and neither logs nor touches the session any more.
TEST_F(GameLoginE2eTest, RemovedDuringItsReconnectIsLeftAlone) {
  const Bytes welcome = server_->Frame(kPlayer, "login", "[9,812,0,0]");
  server_->AnswerWith(kPlayer, "login", [welcome](const FakeRequest& r) {
    return r.connection == 1 ? FakeAnswer{FakeSend{welcome}} : FakeAnswer{};
  });
  auto session = LogIn();
  QTimer remover;
  QObject::connect(&remover, &QTimer::timeout, [&] {
    if (server_->CountOf(kPlayer, "login") == 2 && !session->removed) RemoveAccount(1);
  });
  remover.start(5);
  EXPECT_EQ(ReconnectAccount(*session), 0);
  EXPECT_TRUE(session->removed);
  EXPECT_NE(log_.text.find(Gbk(u8"->重新连接成功！")), std::string::npos) << log_.text;
  EXPECT_EQ(log_.text.find(Gbk(u8"->登录游戏失败！")), std::string::npos) << log_.text;
  EXPECT_TRUE(WaitPumpingUntil([] { return g_sessions.empty(); }, kLongMs));
}

// A running account whose server goes silent and then refuses the new link: the watchdog's
// reconnect fails and leaves the account as a close does ("连接断开", link closed, no socket),
// where the keep-alive still arms its watchdog and the automation pass takes it up again. Once
// the server is back, the next pass brings the account online and running.
TEST_F(GameLoginE2eTest, SilentThenRefusingServerIsOnlineAgainAfterTheNextPass) {
  const std::vector<CycleRoutine> saved = CycleRoutines();
  for (CycleRoutine& routine : CycleRoutines()) routine.run = [](AccountSession&) {};
  server_->Silence(kPlayer, "server_time");
  auto session = LogIn();
  session->settings.auto_reconnect = 1;
  SetRowState(1, kRunStateRunning);
  SetPage(GamePage(QqParams(1)));  // nothing listens there: the connect is refused
  RunSecondTimer(5);
  RunExecuteTimer(5);

  OnPulseTimer();
  ASSERT_TRUE(LogHas(Gbk(u8"->重新连接失败！"))) << log_.text;
  EXPECT_EQ(RowState(1), Gbk(u8"连接断开"));
  EXPECT_EQ(session->connection.link_state, "offline");
  EXPECT_EQ(session->connection.socket, nullptr);
  EXPECT_FALSE(session->connection.reconnecting);
  EXPECT_FALSE(session->connection.opening);
  // Not left in a state nothing moves: the keep-alive still arms the watchdog.
  OnPulseTimer();
  EXPECT_GT(session->countdowns[CountdownSlot::watchdog], 0);
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"重新连接失败！")), 1) << log_.text;

  // The server is back: the next pass reconnects the "连接断开" row, and it runs again.
  server_->Reply(kPlayer, "server_time", "[1700000123]");
  SetPage(GamePage(QqParams(server_->GamePort())));
  ASSERT_EQ(RowState(1), Gbk(u8"连接断开"));
  RunAutomationCycle();
  ASSERT_TRUE(WaitPumpingUntil([] { return !AutomationPassRunning(); }, kLongMs));
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"->重新连接成功！")), 1) << log_.text;
  EXPECT_EQ(RowState(1), Gbk(u8"正常运行"));
  EXPECT_EQ(session->connection.link_state, "online");
  OnPulseTimer();
  ASSERT_TRUE(WaitForFibers(kLongMs));  // the keep-alive waits for its reply in its fiber
  EXPECT_EQ(session->countdowns[CountdownSlot::watchdog], 0);
  EXPECT_GE(session->connection.server_time, 1700000123);  // the second timer goes on counting
  CycleRoutines() = saved;
}

// A re-login of an account that is online opens and logs in its new link beside the old one;
// the old link goes on untouched unless the new one got into the game.
TEST_F(GameLoginE2eTest, ReLoginReplacesTheLinkOnlyOnceTheNewOneIsIn) {
  InstallGameLinkRoutines();
  const Bytes welcome = server_->Frame(kPlayer, "login", "[9,812,0,0]");
  const Bytes refused = server_->Frame(kPlayer, "login", "[13,0,0,0]");
  struct Case {
    const char* name;
    bool page_refuses;  // the new page names a port nothing listens on
    bool login_refused;
    bool replaced;
    const char8_t* last_line;
  } cases[] = {
      {"the game server refuses the link", true, false, false, u8"->连接游戏失败！"},
      {"the game server refuses the login", false, true, false, u8"->登录游戏失败！"},
      {"the new link gets in", false, false, true, u8"->登录游戏成功！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseAllSessions();
    server_->ClearRequests();
    SetPage(GamePage(QqParams(server_->GamePort())));
    const int first_link = server_->ConnectionCount() + 1;
    server_->AnswerWith(kPlayer, "login",
                        [&, first_link, c](const FakeRequest& r) {
                          return FakeAnswer{FakeSend{
                              r.connection == first_link || !c.login_refused ? welcome : refused}};
                        });
    server_->Reply(kPlayer, "server_time", "[1700000001]");
    auto session = LogIn();
    SetRowState(1, kRunStateRunning);
    const int links = server_->ConnectionCount();

    AccountSession again;
    again.connection.account_key = kKey;
    again.connection.game_url = http_.Url("/game");
    if (c.page_refuses) SetPage(GamePage(QqParams(1)));
    ParseGamePage(again, Utf8ToText(HttpRequest(again.connection.game_url)));
    std::vector<std::string> lines;
    const auto entered =
        ListAndEnterGame(again, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(entered != nullptr, c.replaced);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), Gbk(c.last_line));
    ASSERT_EQ(g_sessions.size(), 1u);
    EXPECT_EQ(g_sessions[0], session);
    EXPECT_EQ(RowState(1), Gbk(u8"正常运行"));
    EXPECT_EQ(session->connection.link_state, "online");
    EXPECT_EQ(session->connection.player_id, "812");
    ASSERT_NE(session->connection.socket, nullptr);

    // The keep-alive goes out on the account's link (the old one, or the new one that replaced
    // it) and its reply comes back there.
    const int expected_link = c.replaced ? links + 1 : first_link;
    EXPECT_TRUE(WaitPumpingUntil(
        [&] { return server_->OpenConnectionCount() == 1; }, kLongMs));
    server_->ClearRequests();
    session->connection.server_time.reset();
    OnPulseTimer();
    ASSERT_TRUE(WaitForFibers(kLongMs));  // the keep-alive waits for its reply in its fiber
    EXPECT_EQ(session->countdowns[CountdownSlot::watchdog], 0);
    EXPECT_EQ(session->connection.server_time, 1700000001);
    const std::vector<FakeRequest> requests = server_->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].action, "server_time");
    EXPECT_EQ(requests[0].connection, expected_link);
    EXPECT_EQ(log_.text.find(Gbk(u8"断开连接")), std::string::npos) << log_.text;
  }
  SetGameLinkRoutines({});
}

// Two accounts lose their links while their game page cannot be had: the reconnects fail and
// the rows read "连接断开". The automation pass retries them: while the page is still away they
// stay so; once it is back each is online again and its row reads what it read before the close,
// so a stopped account does not start working because its link dropped.
TEST_F(GameLoginE2eTest, ThePassReconnectsClosedRowsAndGivesTheirStatesBack) {
  const std::vector<CycleRoutine> saved = CycleRoutines();
  std::vector<std::string> worked;
  for (CycleRoutine& routine : CycleRoutines())
    routine.run = [&worked](AccountSession& s) { worked.push_back(s.connection.account_key); };
  RunSecondTimer(5);
  auto stopped = ListFromGamePage("", "20001");
  auto running = ListFromGamePage("", "20002");
  for (const auto& s : {stopped, running}) {
    ASSERT_EQ(ConnectGame(*s), 1);
    ASSERT_EQ(LoginGame(*s), 1);
    s->settings.auto_reconnect = 1;
  }
  SetRowState(1, kRunStateStopped);
  SetRowState(2, kRunStateRunning);

  SetPage("<html>gone</html>");
  server_->Close();
  ASSERT_TRUE(WaitPumpingUntil([&] { return CountOf(log_.text, Gbk(u8"->重新连接失败！")) == 2; },
                               kLongMs))
      << log_.text;
  auto pass = [] {
    RunAutomationCycle();
    return WaitPumpingUntil([] { return !AutomationPassRunning(); }, kLongMs);
  };
  ASSERT_TRUE(pass());
  EXPECT_EQ(CountOf(log_.text, Gbk(u8"->重新连接失败！")), 4) << log_.text;
  EXPECT_EQ(RowState(1), Gbk(u8"连接断开"));
  EXPECT_EQ(RowState(2), Gbk(u8"连接断开"));

  SetPage(GamePage(QqParams(server_->GamePort())));
  ASSERT_TRUE(pass());
  for (const char* key : {"20001", "20002"})
    EXPECT_EQ(CountOf(log_.text, std::string("[") + key + "]->" + Gbk(u8"重新连接成功！")), 1)
        << key << log_.text;
  EXPECT_EQ(RowState(1), Gbk(u8"停止工作"));
  EXPECT_EQ(RowState(2), Gbk(u8"正常运行"));
  EXPECT_EQ(stopped->connection.link_state, "online");
  EXPECT_EQ(running->connection.link_state, "online");
  EXPECT_TRUE(worked.empty());  // a reconnect is that row's whole share of a pass

  ASSERT_TRUE(pass());
  EXPECT_EQ(worked, std::vector<std::string>(CycleRoutines().size(), "20002"));
  CycleRoutines() = saved;
}

// Three accounts lose their links at once and their game host never answers the connect: each
// close reconnects in a fiber of its own, so the three connects are under way side by side and a
// fourth account's keep-alive goes out and is answered meanwhile; no callback waits outside a
// fiber. When the connects give up, each row reads "连接断开".
TEST_F(GameLoginE2eTest, ClosesReconnectSideBySideWhileTheHostNeverAnswers) {
  const char* keys[] = {"30001", "30002", "30003", "30004"};
  std::vector<std::shared_ptr<AccountSession>> sessions;
  for (const char* key : keys) {
    auto s = ListFromGamePage("", key);
    ASSERT_EQ(ConnectGame(*s), 1) << key;
    ASSERT_EQ(LoginGame(*s), 1) << key;
    s->settings.auto_reconnect = 1;
    SetRowState(IndexOfSession(*s), kRunStateRunning);
    sessions.push_back(s);
  }
  const std::vector<std::shared_ptr<AccountSession>> closing(sessions.begin(),
                                                              sessions.begin() + 3);
  AccountSession& fourth = *sessions[3];
  DeafListener deaf;
  ASSERT_NE(deaf.port(), 0);
  g_policy_port = deaf.port();
  server_->Reply(kPlayer, "server_time", "[1700000500]");
  const int outside_before = WaitsOutsideFibers();
  HeldWaitClock clock(100, &clock_);
  QElapsedTimer real;
  real.start();
  auto within_real = [&real](const std::function<bool()>& done) {
    return WaitPumpingUntil([&] { return done() || real.elapsed() > 20000; }, INT_MAX) && done();
  };

  for (int link = 1; link <= 3; ++link) server_->Close(link);
  const bool side_by_side = within_real([&] {
    for (const auto& s : closing)
      if (s->connection.link_state != "step1" || !s->connection.opening) return false;
    return true;
  });
  EXPECT_TRUE(side_by_side) << log_.text;
  // Sent while the three connects wait, and answered.
  fourth.countdowns[CountdownSlot::watchdog] = 0;
  OnPulseTimer();
  EXPECT_TRUE(within_real([&] { return fourth.connection.server_time == 1700000500; }));
  EXPECT_EQ(fourth.countdowns[CountdownSlot::watchdog], 0);
  for (const auto& s : closing)
    EXPECT_TRUE(s->connection.reconnecting) << s->connection.account_key;

  clock.held = false;
  EXPECT_TRUE(WaitPumpingUntil(
      [&] { return CountOf(log_.text, Gbk(u8"->重新连接失败！")) == 3; }, kLongMs))
      << log_.text;
  EXPECT_TRUE(WaitForFibers(kLongMs));
  for (const auto& s : closing) {
    const std::string& key = s->connection.account_key;
    EXPECT_EQ(RowState(IndexOfSession(*s)), Gbk(u8"连接断开")) << key;
    EXPECT_EQ(s->connection.link_state, "offline") << key;
    EXPECT_FALSE(s->connection.reconnecting) << key;
    EXPECT_EQ(CountOf(log_.text, std::string("[") + key + "]->" + Gbk(u8"重新连接失败！")), 1)
        << key << log_.text;
  }
  EXPECT_EQ(RowState(4), Gbk(u8"正常运行"));
  EXPECT_EQ(fourth.connection.link_state, "online");
  EXPECT_EQ(WaitsOutsideFibers(), outside_before);
}

// A modal dialog opened while the close's reconnect waits for the new login's reply runs its own
// event loop; the reconnect goes on inside it and is done before the dialog is closed.
TEST_F(GameLoginE2eTest, AModalDialogDuringTheClosesReconnectDoesNotHoldIt) {
  auto session = LogIn();
  session->settings.auto_reconnect = 1;
  SetRowState(1, kRunStateRunning);
  const Bytes welcome = server_->Frame(kPlayer, "login", "[9,812,0,0]");
  server_->AnswerWith(kPlayer, "login", [welcome](const FakeRequest&) {
    return FakeAnswer{FakeSend{welcome, 1, 200}};  // answered a little later
  });
  auto reconnected = [&] {
    return log_.text.find(Gbk(u8"->登录游戏成功！")) != std::string::npos &&
           !session->connection.reconnecting && RowState(1) == Gbk(u8"正常运行");
  };
  bool dialog_opened = false;
  bool done_while_open = false;
  QTimer opener;
  QObject::connect(&opener, &QTimer::timeout, [&] {
    if (dialog_opened || server_->CountOf(kPlayer, "login") < 2) return;
    dialog_opened = true;
    opener.stop();
    // What a modal dialog's exec() does: a loop of its own until the user closes it, here
    // when the reconnect is done or after 10 s.
    QEventLoop dialog;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (reconnected()) dialog.quit();
    });
    look.start(5);
    QTimer::singleShot(10000, &dialog, &QEventLoop::quit);
    dialog.exec();
    done_while_open = reconnected();
  });
  opener.start(5);

  server_->Close();
  ASSERT_TRUE(WaitPumpingUntil([&] { return dialog_opened && reconnected(); }, kLongMs))
      << log_.text;
  EXPECT_TRUE(done_while_open);
}

// The user removes the account while the close's reconnect waits for the new login's reply:
// the reconnect's fiber ends at once, logs nothing more and leaves the record clean.
TEST_F(GameLoginE2eTest, RemovedDuringTheClosesReconnectEndsItsFiber) {
  const Bytes welcome = server_->Frame(kPlayer, "login", "[9,812,0,0]");
  server_->AnswerWith(kPlayer, "login", [welcome](const FakeRequest& r) {
    return r.connection == 1 ? FakeAnswer{FakeSend{welcome}} : FakeAnswer{};
  });
  auto session = LogIn();
  session->settings.auto_reconnect = 1;
  SetRowState(1, kRunStateRunning);
  server_->Close();
  ASSERT_TRUE(server_->WaitForRequest(kPlayer, "login", 2, kLongMs));
  EXPECT_TRUE(session->connection.reconnecting);
  RemoveAccount(1);
  EXPECT_TRUE(WaitForFibers(kLongMs));
  EXPECT_TRUE(session->removed);
  EXPECT_FALSE(session->connection.reconnecting);
  EXPECT_TRUE(g_sessions.empty());
  EXPECT_NE(log_.text.find(Gbk(u8"->重新连接成功！")), std::string::npos) << log_.text;
  EXPECT_EQ(log_.text.find(Gbk(u8"->登录游戏失败！")), std::string::npos) << log_.text;
}

}  // namespace
