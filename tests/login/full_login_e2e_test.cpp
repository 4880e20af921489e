// A portal login through the account manager all the way onto the real game link: the loopback
// portal serves the game page, the fake game server plays the game, nothing is stood in for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/http_client.h"
#include "core/protocol.h"
#include "core/proxy_setting.h"
#include "link/game_link.h"
#include "login/account_file.h"
#include "login/game_hand_over.h"
#include "login/qq_login.h"
#include "platform/cookie_store.h"
#include "platform/game_socket.h"
#include "platform/http_client.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_portal.h"
#include "tests/login/account_manager_window_driver.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Module name under which the fake game server is told how to answer each action.
constexpr char kPlayer[] = "Mod_Player_Base";

// Builds one stored account with the server name fixed to "s" and both server id and server number
// set from server_id, so the Yaowan test's 12 fills both.
AccountRecord Account(const std::string& op, const std::string& account,
                      const std::string& password, int32_t server_id) {
  AccountRecord r;
  r.operator_name = op;
  r.server_name = "s";
  r.server_id = server_id;
  r.server_number = server_id;
  r.account = account;
  r.password = password;
  return r;
}

// get_player_info: the nickname, then 28 numbers.
std::string PlayerInfoValues(const std::string& nickname) {
  // The loop appends 28 numbers (i from 1 to 28): the first is 30 and the other 27 are 0, so
  // "xian" gives ["xian",30,0,...,0].
  std::string values = "[\"" + nickname + "\"";
  for (int i = 1; i < 29; ++i) values += "," + std::to_string(i == 1 ? 30 : 0);
  return values + "]";
}

// Keeps only the action names, in the order the fake server recorded them, so checks can index the
// first, second and last request.
std::vector<std::string> ActionsOf(const std::vector<FakeRequest>& requests) {
  std::vector<std::string> actions;
  for (const FakeRequest& r : requests) actions.push_back(r.action);
  return actions;
}

class FullLoginE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  // Accounts, sessions, cookies, proxy, verify code and uin live in process-wide state, so each is
  // cleared before every test in case an earlier test left something behind.
  FullLoginE2e() {
    g_account_records.clear();
    ReleaseAllSessions();
    SystemCookieStore()->Clear();
    g_proxy.Set({});
    g_verify_code.clear();
    g_uin_hex.clear();
    server_ = std::make_unique<FakeGameServer>();
    // The program dials the fake server's policy port for this test; the old port is kept so the
    // destructor can put it back.
    old_policy_port_ = std::exchange(g_policy_port, server_->PolicyPort());
    server_->SetZeroReplies(true);
    // Player.SUCCEED, then the player id.
    server_->Reply(kPlayer, "login", "[9,812,0,0]");
    server_->Reply(kPlayer, "get_player_info", PlayerInfoValues("xian"));
    // The portal knows one QQ account and one Yaowan member with the same passwords the tests
    // store, and its game page names the fake server's host and game port.
    portal_.PointProgramHere();
    portal_.AddQqAccount("10001", "pass-word1");
    portal_.AddYaowanMember("member&1", "yw pass");
    portal_.SetGameServer(FakeGameServer::Host(), server_->GamePort());
    InstallGameLinkRoutines();
  }
  // Sessions, link routines and the vaz page parser are cleared before the policy port is
  // restored; it then waits up to 10000 ms for HTTP workers to stop, so none is still running when
  // the test hosts are removed.
  ~FullLoginE2e() override {
    ReleaseAllSessions();
    SetGameLinkRoutines({});
    SetGamePageParser("vaz", nullptr);
    g_account_records.clear();
    g_policy_port = old_policy_port_;
    WaitPumpingUntil([] { return HttpWorkersRunning() == 0; }, 10000);
    SetHttpTestHosts({});
    SystemCookieStore()->Clear();
  }

  // A failed ASSERT here returns only from this helper, not from the calling test, so a save that
  // does not return 1 still lets the test go on and fail later.
  void Keep(std::vector<AccountRecord> records) {
    g_account_records = std::move(records);
    ASSERT_EQ(SaveAccountFile(), 1);
  }

  // Double-clicks the only account and returns what the manager's log box said last (the
  // window closes itself after a good login).
  std::string LogInFromManager() {
    ManagerWindowDriver w;
    std::string last_log;
    // Each change of the log box overwrites last_log, so the returned text is the log as it stood
    // at its last change, before the window closed.
    QObject::connect(w.Find<QPlainTextEdit>(u"日志编辑框"), &QPlainTextEdit::textChanged,
                     [&w, &last_log] { last_log = w.Log(); });
    w.DoubleClick(0);
    EXPECT_TRUE(w.WaitForLoginEnd());
    EXPECT_FALSE(w.IsOpen());
    return last_log;
  }

  // Expects ten log lines, each made of the account key, the GBK form of the message and CRLF,
  // then one online session, the first row's state and time, and the main log's completion line.
  void ExpectOnline(const std::string& key, const std::string& manager_log,
                    const std::string& login_action) {
    std::string lines;
    for (const char8_t* line :
         {u8"->开始登录！", u8"->请稍待...", u8"->登录成功！", u8"->开始登录游戏！",
          u8"->连接游戏成功！", u8"->登录游戏成功！", u8"->正在读取信息...", u8"->请勿关闭窗口...",
          u8"->读取信息完成！", u8"->可关闭登录窗口！"}) {
      lines += key + Gbk(line) + "\r\n";
    }
    EXPECT_EQ(manager_log, lines);

    ASSERT_EQ(g_sessions.size(), 1u);
    const AccountSession& s = *g_sessions[0];
    EXPECT_EQ(s.connection.link_state, "online");
    EXPECT_EQ(s.connection.player_id, "812");
    EXPECT_EQ(s.player.nickname, "xian");
    EXPECT_EQ(RowState(1), Gbk(u8"暂停运行"));
    EXPECT_EQ(RowTime(1), "180");
    EXPECT_NE(main_log_.text.find("[" + key + "]" + Gbk(u8"登陆完成,元宝:")), std::string::npos)
        << main_log_.text;

    // The request order must start with the given login action and get_player_info and end with
    // close_take_bible, with no request reporting an error.
    const std::vector<std::string> actions = ActionsOf(server_->Requests());
    ASSERT_GE(actions.size(), 3u);
    EXPECT_EQ(actions[0], login_action);
    EXPECT_EQ(actions[1], "get_player_info");
    EXPECT_EQ(actions.back(), "close_take_bible");  // the data load ran to its end
    for (const FakeRequest& r : server_->Requests()) EXPECT_EQ(r.error, "") << r.action;
    // One game connection only: the login never reconnected.
    EXPECT_EQ(server_->ConnectionCount(), 1);
  }

  ScopedRunDirectory run_dir_;
  RecordingMessageBoxes boxes_;
  RecordingLogBox main_log_;
  FakeHotKeyRegistrar hot_keys_;
  FakePortal portal_;
  std::unique_ptr<FakeGameServer> server_;
  int old_policy_port_ = 0;
};

TEST_F(FullLoginE2e, QzoneAccountComesOnline) {
  Keep({Account(Gbk(u8"QQ空间"), "10001", "pass-word1", 1)});
  const std::string log = LogInFromManager();
  ExpectOnline("10001", log, "login");
  // Only the part before the quoted 1355000000 field is compared; for this Qzone account it is
  // ["hero","HC1".
  const FakeRequest login = server_->Requests().at(0);
  // The game page's parameters reach the game server's login.
  EXPECT_EQ(login.values.substr(0, login.values.find(",\"1355000000\"")),
            R"(["hero","HC1")");
  // The fake server's recorded opening line for index 1 must be a bare GET of / naming the
  // loopback host and the game port.
  EXPECT_EQ(server_->OpeningLine(1), "GET / HTTP/1.1\r\nHost: 127.0.0.1:" +
                                         std::to_string(server_->GamePort()) + "\r\n\r\n");
}

TEST_F(FullLoginE2e, YaowanAccountComesOnlineByTheShortLogin) {
  Keep({Account(Gbk(u8"要玩网"), "member&1", "yw pass", 12)});
  const std::string log = LogInFromManager();
  ExpectOnline("member&1", log, "login_short");
  // The Yaowan account is logged in through the short login and its session records the platform
  // "vaz".
  EXPECT_EQ(g_sessions[0]->account.platform, "vaz");
  const FakeRequest login = server_->Requests().at(0);
  EXPECT_EQ(login.values.substr(0, login.values.find(",\"1355000000\"")),
            R"(["hero12","HC12")");
}

}  // namespace
