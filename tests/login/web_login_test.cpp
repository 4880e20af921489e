// The web login's reading of the browser's addresses and pages, and its game steps with the
// game link stood in for.
#include "login/web_login.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/app_record.h"
#include "login/game_hand_over.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// A session with only its account key set; the web login finds listed accounts by this key.
AccountSession SessionFor(const std::string& key) {
  AccountSession s;
  s.connection.account_key = key;
  return s;
}

class WebLoginTest : public ::testing::Test {
 protected:
  // Resets the globals the web login reads: no sessions, the portal app id that the expected
  // addresses below contain, no browser QQ number and a cleared busy flag; waits then use the
  // stepping clock.
  WebLoginTest() {
    ReleaseAllSessions();
    g_app.portal_app_id = "100616996";
    g_browser_qq.clear();
    g_web_login_busy = 0;
    SetWaitClock(&clock_);
  }
  // Clears the routines before releasing the sessions and unhooks the clock, so no later test
  // calls into this fixture.
  ~WebLoginTest() override {
    SetGameLinkRoutines({});
    ReleaseAllSessions();
    SetWaitClock(nullptr);
  }

  ScopedRunDirectory run_dir_;
  SteppingWaitClock clock_{250};
};

TEST_F(WebLoginTest, BrowserAddressesSetAndClearTheQqNumber) {
  struct Case {
    const char* name;
    const char* address;
    std::string qq_after;  // g_browser_qq was "777" before
  };
  // A jump address sets g_browser_qq only when .com comes before /jump, the first lower-case
  // clientuin value is all digits and an & follows it; a jump that fails these checks clears it,
  // and so do the two login pages, while other addresses leave it as it was.
  const Case cases[] = {
      {"jump", "http://ptlogin2.qzone.qq.com/jump?clientuin=12345&keyindex=9&u1=x", "12345"},
      {"jump key in capitals", "http://a.qq.com/jump?clientuin=9&CLIENTUIN=8&", "9"},
      {"no & after the number", "http://ptlogin2.qzone.qq.com/jump?clientuin=12345", ""},
      {"not only digits", "http://a.qq.com/jump?clientuin=12a45&x=1", ""},
      {"a path in the number", "http://a.qq.com/jump?clientuin=..%2F..%2Fx&x=1", ""},
      {"empty number", "http://a.qq.com/jump?clientuin=&x=1", ""},
      {"not a .com jump", "http://a.qq.test/jump?clientuin=12345&x=1", "777"},
      {"jump marker in other case", "http://a.qq.com/JUMP?clientuin=12345&x=1", "777"},
      {"pengyou QQ login page", "http://passport.pengyou.com/index.php?mod=login2&act=qqlogin",
       ""},
      {"qzone login success", "http://qzs.qq.com/qzone/v5/loginsucc.html?para=izone", ""},
      {"another page", "http://qzone.qq.com/", "777"},
  };
  for (const Case& c : cases) {
    g_browser_qq = "777";
    // Every address here returns 0, because no session is listed.
    EXPECT_EQ(NoteBrowserAddress(c.address), 0) << c.name;
    EXPECT_EQ(g_browser_qq, c.qq_after) << c.name;
  }
}

TEST_F(WebLoginTest, AListedQqNumberIsRefusedInAnyRow) {
  for (const char* key : {"55555", "66666"}) {
    AccountSession s = SessionFor(key);
    AddSession(s);
  }
  // A number equal to a listed account key is refused with 1, whichever row holds it; 5555 is only
  // a prefix of 55555, so it is accepted and stored.
  EXPECT_EQ(NoteBrowserAddress("http://a.qq.com/jump?clientuin=55555&k=1"), 1);  // first row
  EXPECT_EQ(NoteBrowserAddress("http://a.qq.com/jump?clientuin=66666&k=1"), 1);
  EXPECT_EQ(NoteBrowserAddress("http://a.qq.com/jump?clientuin=5555&k=1"), 0);
  EXPECT_EQ(g_browser_qq, "5555");
}

TEST_F(WebLoginTest, GameApplicationPageAddresses) {
  struct Case {
    const char* address;
    bool names_app_page;
  };
  // The marker is app plus the portal app id plus a dot, in lower case; it must follow a dot
  // inside the address and must not be followed by another digit.
  const Case cases[] = {
      {"http://s1.app100616996.qzoneapp.com/index.php", true},
      {"x.app100616996.", true},
      {".app100616996.qzoneapp.com", false},  // the marker must not open the address
      {"http://app100616996.qzoneapp.com/", false},
      {"http://s1.APP100616996.qzoneapp.com/", false},
      {"http://s1.app1006169967.qzoneapp.com/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NamesGameAppPage(c.address), c.names_app_page) << c.address;
}

TEST_F(WebLoginTest, GameFrameAndBaseAddresses) {
  // A FRAME's double-quoted SRC is returned with &amp; turned back into &; the single-quoted and
  // iframe forms give an empty address.
  EXPECT_EQ(GameFrameAddress("<FRAMESET><FRAME SRC=\"http://s1.host.com:81/game.php?a=1&amp;b=2"
                             "&amp;c=3\"></FRAMESET>"),
            "http://s1.host.com:81/game.php?a=1&b=2&c=3");
  EXPECT_EQ(GameFrameAddress("<frame src='http://s1.host.com/game.php'>"), "");
  EXPECT_EQ(GameFrameAddress("<iframe src=\"http://s1.host.com/\">"), "");
  EXPECT_EQ(GameFrameAddress("no frame"), "");

  struct Case {
    const char* game_url;
    const char* base;
  };
  const Case cases[] = {
      {"http://s1.host.com:8080/game.php?x=1", "http://s1.host.com:8080/"},
      {"HTTP://S1.host.com/a/b", "http://S1.host.com/"},
      {"http://s1.host.com", "http://"},
      {"", "http://"},
  };
  for (const Case& c : cases) EXPECT_EQ(GameBaseAddress(c.game_url), c.base) << c.game_url;
}

// Both toolbar addresses embed the app id from the fixture; the second one carries the app list
// address percent-encoded, dots included.
TEST_F(WebLoginTest, ToolbarLinksToTheApplicationPages) {
  EXPECT_EQ(QzoneAppPageAddress(), "http://rc.qzone.qq.com/myhome/100616996?via=QBAR.QZAPP");
  EXPECT_EQ(PengyouAppPageAddress(),
            "http://www.pengyou.com/?http%3A%2F%2Fapps%2Epengyou%2Ecom%2F100616996"
            "%3Fadtag%3Dapplist%5Fshouye");
}

// The game steps, with the game link's routines stood in for.
class WebLoginStepsTest : public WebLoginTest {
 protected:
  // A browser QQ number is set so the steps have an account key, then routines are installed that
  // record each step; connect also records the busy flag and tries a nested login.
  WebLoginStepsTest() {
    g_browser_qq = "12345";
    SetGameLinkRoutines({
        [this](AccountSession& s, std::string_view page) {
          calls_.push_back("parse");
          s.connection.host = "127.0.0.1";
          s.connection.port = 8001;
        },
        [this](AccountSession& s) {
          calls_.push_back("connect");
          // Read while connect runs, this shows whether the web login holds its busy flag during
          // the wait.
          busy_while_connecting_ = g_web_login_busy;
          // A second page complete inside the wait finds the login busy.
          nested_result_ = WebLoginFromPage(kGamePage, {});
          return connect_result_;
        },
        [this](AccountSession& s) {
          calls_.push_back("login");
          s.player.nickname = nickname_;
          // Success here follows the nickname, so an empty nickname_ makes the login step fail.
          return nickname_.empty() ? 0 : 1;
        },
        [this](AccountSession&) {
          calls_.push_back("load");
          return 1;
        },
    });
  }

  // Runs one login with a view that records each progress line and the hiding of the notice, in
  // the order they arrive.
  int32_t Run(std::string page = kGamePage) {
    WebLoginView view;
    view.show_progress = [this](const std::string& text) { progress_.push_back(text); };
    view.hide_notice = [this] { progress_.push_back("(hidden)"); };
    return WebLoginFromPage(std::move(page), view);
  }

  // The page carries &ip= inside the script text, which is what lets the login go on; the parse
  // routine then sets its own address.
  static constexpr char kGamePage[] = "<script>var v = \"a=1&ip=127.0.0.1&port=8001\";</script>";
  RecordingMessageBoxes boxes_;
  std::vector<std::string> calls_;
  std::vector<std::string> progress_;
  int32_t connect_result_ = 1;
  std::string nickname_ = "xian";
  int32_t busy_while_connecting_ = -1;
  int32_t nested_result_ = -1;
};

TEST_F(WebLoginStepsTest, AGamePageBringsTheAccountOnline) {
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"parse", "connect", "login", "load"}));
  // The flag is 1 during connect, the nested login is refused with 0, and the flag is back to 0
  // once the login ends.
  EXPECT_EQ(busy_while_connecting_, 1);
  EXPECT_EQ(nested_result_, 0);
  EXPECT_EQ(g_web_login_busy, 0);
  std::vector<std::string> expected;
  for (const char8_t* line :
       {u8"->登录成功！", u8"->开始登录游戏！", u8"->连接游戏成功！", u8"->登录游戏成功！",
        u8"->正在读取信息！", u8"->读取信息完成！", u8"->可关闭登录窗口！"}) {
    expected.push_back(Gbk(line));
  }
  expected.push_back("(hidden)");
  EXPECT_EQ(progress_, expected);
  // A successful login ends with exactly one box, with no icon.
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, Gbk(u8"登录完成，可以关闭网页"));
  EXPECT_EQ(boxes_.shown[0].title, Gbk(u8"信息："));
  EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kNone);
  ASSERT_EQ(g_sessions.size(), 1u);
  // The new session takes the number from the browser address as its key and becomes the selected
  // row 1.
  EXPECT_EQ(g_sessions[0]->connection.account_key, "12345");
  EXPECT_EQ(g_selected_account, 1);
}

TEST_F(WebLoginStepsTest, PagesAndStepsThatFail) {
  struct Case {
    const char* name;
    std::string page;
    int32_t busy_before;
    int32_t connect_result;
    std::string nickname;
    std::vector<std::string> calls;
    std::string last_progress;
    size_t sessions_after;
  };
  // The first two cases stop before any routine runs; a failed connect keeps the new session, and
  // an empty nickname removes it.
  const Case cases[] = {
      {"another login runs", kGamePage, 1, 1, "xian", {}, "", 0},
      {"no &ip= in the page", "<p>please log in</p>", 0, 1, "xian", {}, "", 0},
      {"connection fails: the session stays", kGamePage, 0, 0, "xian", {"parse", "connect"},
       Gbk(u8"->连接游戏失败！"), 1},
      {"no nickname: the session goes", kGamePage, 0, 1, "", {"parse", "connect", "login"},
       Gbk(u8"->登录游戏失败！"), 0},
  };
  for (const Case& c : cases) {
    ReleaseAllSessions();
    calls_.clear();
    progress_.clear();
    g_web_login_busy = c.busy_before;
    connect_result_ = c.connect_result;
    nickname_ = c.nickname;
    EXPECT_EQ(Run(c.page), 0) << c.name;
    EXPECT_EQ(calls_, c.calls) << c.name;
    EXPECT_EQ(progress_.empty() ? "" : progress_.back(), c.last_progress) << c.name;
    EXPECT_EQ(g_sessions.size(), c.sessions_after) << c.name;
    // On every path the busy flag ends as it began, and a failure shows no message box.
    EXPECT_EQ(g_web_login_busy, c.busy_before) << c.name;
    EXPECT_TRUE(boxes_.shown.empty()) << c.name;
  }
}

// An account already listed under the browser number stays listed when its re-login ends without a
// nickname, and the rows keep their order.
TEST_F(WebLoginStepsTest, AFailedLoginLeavesAnAccountThatWasOnlineListed) {
  AccountSession other = SessionFor("99999");
  AddSession(other);
  AccountSession online = SessionFor("12345");
  online.player.nickname = "before";
  AddSession(online);
  nickname_ = "";
  calls_.clear();
  // The stand-in login keeps the nickname empty; the listed session had one before.
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(g_sessions.size(), 2u);
  EXPECT_EQ(g_sessions[0]->connection.account_key, "99999");
  EXPECT_EQ(g_sessions[1]->connection.account_key, "12345");
}

}  // namespace
