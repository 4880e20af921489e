// The login driver where no portal answers (every host name fails closed in the tests), and the
// hand-over to the game link through recording stand-ins of its routines.
#include "login/portal_login.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/account_session.h"
#include "login/account_file.h"
#include "login/game_hand_over.h"
#include "login/qq_login.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Collects everything the login driver writes or toggles on its window, so a test can compare the
// whole log text and count the captcha and close calls.
class RecordingView : public PortalLoginView {
 public:
  void AppendLoginLog(std::string_view text) override { log += text; }
  void ClearLoginLog() override { log.clear(); }
  void ClearCaptchaBox() override { ++captcha_box_clears; }
  void ShowCaptcha(const DecodedImage&) override { ++captchas_shown; }
  void HideCaptcha() override { ++captchas_hidden; }
  void CloseAfterLogin() override { ++closes; }
  std::string log;
  int captcha_box_clears = 0;
  int captchas_shown = 0;
  int captchas_hidden = 0;
  int closes = 0;
};

// Builds an account row for operator op with a fixed server and a fixed password, so tests can
// check that the password never reaches the log.
AccountRecord Record(const char* op, const char* account) {
  AccountRecord r;
  r.operator_name = op;
  r.server_name = "s1";
  r.server_id = 1;
  r.account = account;
  r.password = "secret-pw";
  return r;
}

// The game link's routines, recording what the hand-over asks of them.
struct FakeGameLink {
  // One entry per routine call, in call order, each holding the step and the value it read, so a
  // test checks both the order and the data handed along.
  std::vector<std::string> calls;
  // These results are read when the routines run, not when they are installed, so a test may set
  // them before or after Install but must do so before BringAccountOnline.
  int32_t connect_result = 1;
  std::string nickname = "Hero";
  int32_t login_result = 1;

  // Registers the parse, connect, login and load routines in that order; each captures this, so
  // the FakeGameLink must outlive every hand-over, and TearDown clears the routines again.
  void Install() {
    SetGameLinkRoutines({
        [this](AccountSession& s, std::string_view page) {
          calls.push_back("parse " + std::string(page));
          // Writing a host and a port here is what lets HasGameServerAddress pass after
          // ParseQqGamePage; 8001 lies inside the 1 to 65535 range that GameServerAddress accepts.
          s.connection.host = "127.0.0.1";
          s.connection.port = 8001;
        },
        [this](AccountSession& s) {
          calls.push_back("connect " + s.connection.host);
          return connect_result;
        },
        [this](AccountSession& s) {
          calls.push_back("login " + s.connection.account_key);
          s.player.nickname = nickname;
          return login_result;
        },
        [this](AccountSession& s) {
          calls.push_back("load");
          // HandOverBringsTheAccountOnline expects both numbers in the completion line; the coin
          // count is above 2^31, so that line only matches if the value is printed in full.
          s.player.ingot = 520;
          s.player.coins = 1234567890123;
          return 1;
        },
    });
  }
};

class PortalLoginTest : public ::testing::Test {
 protected:
  // Account rows, sessions and the verify code are globals the driver reads, so each test starts
  // with all three empty whatever an earlier test left.
  void SetUp() override {
    g_account_records.clear();
    ReleaseAllSessions();
    g_verify_code.clear();
  }
  void TearDown() override {
    // The routines are cleared first because a test's FakeGameLink is already destroyed here and
    // any later call would reach it; the globals are then reset as in SetUp.
    SetGameLinkRoutines({});
    ReleaseAllSessions();
    g_account_records.clear();
  }
  void RunToEnd() {
    // Pumps the wait loop until the background login reports it has ended, and fails the test if
    // that has not happened within the 60000 limit.
    ASSERT_TRUE(WaitPumpingUntil([] { return !PortalLoginRunning(); }, 60000));
  }
  ScopedRunDirectory run_dir_;
  SteppingWaitClock clock_{50};
  RecordingLogBox main_log_;
  RecordingView view_;
};

// Index -1 and index 1 both fall outside the single row, so each appends the error line after the
// existing text without clearing it, and no login starts.
TEST_F(PortalLoginTest, DoubleClickWithoutAValidItem) {
  g_account_records.push_back(Record("37wan", "a"));
  view_.log = "earlier\r\n";
  for (int32_t index : {-1, 1}) OnAccountListDoubleClick(view_, index);
  EXPECT_EQ(view_.log, Gbk(u8"earlier\r\n帐号选择错误！\r\n帐号选择错误！\r\n"));
  EXPECT_FALSE(PortalLoginRunning());
}

// 37wan has no login route, so the driver starts, writes its two opening lines, reports the
// missing route and ends without adding a session.
TEST_F(PortalLoginTest, AnOperatorWithoutALoginRoute) {
  g_account_records.push_back(Record("37wan", "wanuser"));
  view_.log = "earlier\r\n";
  OnAccountListDoubleClick(view_, 0);
  EXPECT_TRUE(PortalLoginRunning());
  RunToEnd();
  // The earlier text is gone from the expected log, so a login that starts clears the box before
  // its first line.
  EXPECT_EQ(view_.log,
            Gbk(u8"wanuser->开始登录！\r\nwanuser->请稍待...\r\nwanuser->无登录接口！\r\n"
                u8"wanuser->请用网页窗口登陆！\r\n"));
  EXPECT_TRUE(g_sessions.empty());
  // The captcha box is cleared at least once even though this route never asks for a code.
  EXPECT_GE(view_.captcha_box_clears, 1);
}

TEST_F(PortalLoginTest, OneLoginAtATime) {
  g_account_records.push_back(Record("37wan", "first"));
  g_account_records.push_back(Record("37wan", "second"));
  OnAccountListDoubleClick(view_, 0);
  OnAccountListDoubleClick(view_, 1);  // the first one has not even started
  // A direct call while a login runs is refused the same way as the double-click and returns 0;
  // nothing is queued, so second starts only when it is asked again.
  EXPECT_EQ(LoginGameAccount(g_account_records[1], &view_), 0);
  RunToEnd();
  const std::string busy = Gbk(u8"second->正在登录其他帐号，请稍后再试！\r\n");
  EXPECT_EQ(view_.log.find(busy), 0u);  // the running login's box was not cleared
  EXPECT_NE(view_.log.find(busy, 1), std::string::npos);
  EXPECT_NE(view_.log.find(Gbk(u8"first->无登录接口！")), std::string::npos);
  // second never began during the first run, because both of its attempts were refused rather than
  // waiting.
  EXPECT_EQ(view_.log.find(Gbk(u8"second->开始登录！")), std::string::npos);

  // Once it ended, the next one runs.
  OnAccountListDoubleClick(view_, 1);
  RunToEnd();
  EXPECT_NE(view_.log.find(Gbk(u8"second->无登录接口！")), std::string::npos);
}

// Every host fails in the tests, so each operator ends in failure; the two QQ operators first try
// to fetch a verify code and log that they could not, while 要玩网 has no such step.
TEST_F(PortalLoginTest, NoPortalAnswersNoCodeAndNoPicture) {
  struct Case {
    const char* op;
    std::string lines;
  };
  const Case cases[] = {
      {"QQ空间", Gbk(u8"q->开始登录！\r\nq->请稍待...\r\nq->未能获取验证码\r\nq->登录失败！\r\n")},
      {"QQ校友", Gbk(u8"q->开始登录！\r\nq->请稍待...\r\nq->未能获取验证码\r\nq->登录失败！\r\n")},
      {"要玩网", Gbk(u8"q->开始登录！\r\nq->请稍待...\r\nq->登录失败！\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    g_account_records = {Record(c.op, "q")};
    OnAccountListDoubleClick(view_, 0);
    RunToEnd();
    EXPECT_EQ(view_.log, c.lines);
    EXPECT_EQ(view_.captchas_shown, 0);
    EXPECT_TRUE(g_sessions.empty());
    // The record's password must not appear in the log on any of these failure paths.
    EXPECT_EQ(view_.log.find("secret-pw"), std::string::npos);
  }
}

// Runs the whole hand-over through the recording routines; on success the session joins the list,
// its row is selected and the main log gets the completion line.
TEST_F(PortalLoginTest, HandOverBringsTheAccountOnline) {
  FakeGameLink link;
  link.Install();
  AccountSession session;
  session.account = Record("QQ空间", "10001");
  session.connection.account_key = "10001";
  // The page text is handed to the parse routine unchanged, as the first recorded call shows.
  ParseQqGamePage(session, "&ip=x\"");
  EXPECT_TRUE(HasGameServerAddress(session));

  ASSERT_EQ(BringAccountOnline(session), 1);
  EXPECT_EQ(link.calls, (std::vector<std::string>{"parse &ip=x\"", "connect 127.0.0.1",
                                                  "login 10001", "load"}));
  ASSERT_EQ(g_sessions.size(), 1u);
  // With one session in the list the selected index is 1, so the selection counts from one.
  EXPECT_EQ(g_selected_account, 1);
  // A session that has just come online shows 暂停运行 as its row state.
  EXPECT_EQ(RowState(1), Gbk(u8"暂停运行"));
  EXPECT_NE(main_log_.text.find(Gbk(u8"[10001]登陆完成,元宝:520,铜钱:1234567890123\r\n")),
            std::string::npos);
}

TEST_F(PortalLoginTest, HandOverFailures) {
  struct Case {
    const char* name;
    bool listed_before;
    int32_t connect;
    const char* nickname;
    int32_t login;
    size_t sessions_after;
  };
  const Case cases[] = {
      {"connection fails: the row stays", false, 0, "Hero", 1, 1},
      {"no nickname: the new row goes", false, 1, "", 0, 0},
      // The nickname decides for a new session, not the login's result.
      {"no nickname although the login said yes", false, 1, "", 1, 0},
      // An account that is already online keeps its session and row whatever this login does.
      {"re-login fails", true, 1, "Hero", 0, 1},
      {"re-login without connection", true, 0, "Hero", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sessions and the main log are global, so they are reset per case; a row left by one case
    // would change the next case's count.
    ReleaseAllSessions();
    main_log_.text.clear();
    FakeGameLink link;
    link.connect_result = c.connect;
    link.nickname = c.nickname;
    link.login_result = c.login;
    AccountSession session;
    session.connection.account_key = "10001";
    // The account is listed with a nickname before the hand-over, so the hand-over finds it
    // already online and must leave its session in place.
    if (c.listed_before) {
      AccountSession running = session;
      running.player.nickname = "Hero";
      AddSession(running);
      g_sessions[0]->player.nickname = "Hero";
    }
    link.Install();
    // Every case fails, and none may write the completion line to the main log.
    EXPECT_EQ(BringAccountOnline(session), 0);
    EXPECT_EQ(g_sessions.size(), c.sessions_after);
    EXPECT_EQ(main_log_.text.find(Gbk(u8"登陆完成")), std::string::npos);
  }
}

// With no routines installed, parsing writes no address, so the session has none and the hand-over
// returns 0 without connecting.
TEST_F(PortalLoginTest, WithoutTheGameLinkNothingConnects) {
  SetGameLinkRoutines({});
  AccountSession session;
  session.connection.account_key = "10001";
  ParseQqGamePage(session, "&ip=10.0.0.1\"&port=8001\"");
  EXPECT_FALSE(HasGameServerAddress(session));
  EXPECT_EQ(BringAccountOnline(session), 0);
}

// A valid address needs a non-empty host and a port from 1 to 65535; both ends of the range pass,
// while 0, a negative port and 65536 fail.
TEST_F(PortalLoginTest, GameServerAddress) {
  struct Case {
    const char* host;
    int32_t port;
    bool ok;
  };
  const Case cases[] = {{"", 8001, false},       {"10.0.0.1", 0, false},
                        {"10.0.0.1", -3, false}, {"10.0.0.1", 65536, false},
                        {"10.0.0.1", 1, true},   {"10.0.0.1", 65535, true}};
  for (const Case& c : cases) {
    AccountSession s;
    s.connection.host = c.host;
    s.connection.port = c.port;
    EXPECT_EQ(HasGameServerAddress(s), c.ok) << c.host << ":" << c.port;
  }
}

}  // namespace
