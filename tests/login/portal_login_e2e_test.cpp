// The account manager window against the loopback portal: server lists, the QQ logins with and
// without captcha, the 要玩网 login, and their failures, up to the hand-over to the game link
// (which a recording stand-in plays here).
#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/http_client.h"
#include "core/proxy_setting.h"
#include "core/text_between.h"
#include "login/account_file.h"
#include "login/game_hand_over.h"
#include "login/qq_login.h"
#include "login/server_list.h"
#include "platform/cookie_store.h"
#include "platform/file_io.h"
#include "platform/gbk_text.h"
#include "platform/http_client.h"
#include "platform/profile_file.h"
#include "tests/fakes/fake_portal.h"
#include "tests/login/account_manager_window_driver.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// The wall clock, which a test can move forward at once (the captcha's three minutes).
class JumpingClock : public WaitClock {
 public:
  // Returns the steady clock's milliseconds plus `offset`, so adding to `offset` makes every wait
  // that reads this clock see that much time pass at once. For example, adding 181000 puts a
  // three-minute wait one second past its end. `offset` is atomic, so it can be bumped and read
  // from different threads without a data race.
  int64_t NowMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + offset;
  }
  std::atomic<int64_t> offset{0};
};

// Builds a record whose server name is always "s" and whose server number copies the server id.
// For example, passing 7 gives id 7 and number 7. Tests then find that id in the portal's requests
// (serverid=1, district_id=12).
AccountRecord Account(const std::string& op, const std::string& account,
                      const std::string& password, int32_t server_id = 1) {
  AccountRecord r;
  r.operator_name = op;
  r.server_name = "s";
  r.server_id = server_id;
  r.server_number = server_id;
  r.account = account;
  r.password = password;
  return r;
}

// Builds the log text expected for one account: each message is appended to the account, passed
// through Gbk and ended with CRLF. For example, account "10001" and two messages give two lines,
// each starting "10001->", because the callers' messages begin with "->".
std::string Lines(const std::string& account, const std::vector<const char8_t*>& texts) {
  std::string out;
  for (const char8_t* t : texts) out += account + Gbk(t) + "\r\n";
  return out;
}

// Each test gets a fresh global state, a fake portal that knows two QQ accounts and one 要玩网
// member, the jumping clock, and game-link routines that only record what they are asked to do.
class PortalLoginE2e : public ::testing::Test {
 protected:
  // The clearing comes first, so no account record, session, cookie, proxy, verify code or uin hex
  // from an earlier test reaches this one. The four routines stand for the parse, connect, login
  // and load steps, and they write the entries that tests compare in `calls_`.
  PortalLoginE2e() {
    g_account_records.clear();
    ReleaseAllSessions();
    SystemCookieStore()->Clear();
    g_proxy.Set({});
    g_verify_code.clear();
    g_uin_hex.clear();
    portal_.PointProgramHere();
    portal_.AddQqAccount("10001", "pass-word1");
    portal_.AddQqAccount("10002", reinterpret_cast<const char*>(u8"密码abc"));
    portal_.AddYaowanMember("member&1", "yw pass");
    portal_.SetGameServer("127.0.0.1", 8001);
    SetWaitClock(&clock_);
    SetGameLinkRoutines({
        [this](AccountSession& s, std::string_view page) {
          calls_.push_back("parse");
          page_ = std::string(page);
          // The host is taken between "&ip=" and the next quote, and the port between "&port=" and
          // the next quote. The 4 and 6 passed with the markers equal their lengths.
          s.connection.host = TextBetween(page, 1, "&ip=", 4, "\"", 0);
          s.connection.port = TextToInt32(TextBetween(page, 1, "&port=", 6, "\"", 0));
        },
        [this](AccountSession& s) {
          calls_.push_back("connect " + s.connection.host + ":" +
                           std::to_string(s.connection.port));
          // Returns whatever `connect_result_` holds, so a test sets it to 0 to make the game
          // connection fail.
          return connect_result_;
        },
        [this](AccountSession& s) {
          // Records the account's platform, which is empty on the QQ road ("login ") and "vaz" on
          // the 要玩网 road. It succeeds only while `nickname_` is non-empty, so clearing it fails
          // the game login.
          calls_.push_back("login " + s.account.platform);
          s.player.nickname = nickname_;
          return nickname_.empty() ? 0 : 1;
        },
        [this](AccountSession& s) {
          calls_.push_back("load");
          // These are the ingot and coin figures that the main log's completion line is expected
          // to show (88 and 99).
          s.player.ingot = 88;
          s.player.coins = 99;
          return 1;
        },
    });
  }
  // The routines are removed first, so no session is handed to the recording lambdas once this
  // fixture is going away. The clock is unset before `clock_`, a member, is destroyed after this
  // body. Test hosts and cookies are cleared only after up to 10 s of pumping until no HTTP worker
  // is left running.
  ~PortalLoginE2e() override {
    SetGameLinkRoutines({});
    ReleaseAllSessions();
    g_account_records.clear();
    SetWaitClock(nullptr);
    WaitPumpingUntil([] { return HttpWorkersRunning() == 0; }, 10000);
    SetHttpTestHosts({});
    SystemCookieStore()->Clear();
  }

  // Replaces the records and writes the account file, which the window reads. The ASSERT inside
  // this void helper returns from the helper only, not from the calling test.
  void Keep(std::vector<AccountRecord> records) {
    g_account_records = std::move(records);
    ASSERT_EQ(SaveAccountFile(), 1);
  }
  // Appends the portal's listening port, so Host("user.qzone.test") gives "user.qzone.test:"
  // followed by that port.
  std::string Host(const char* name) {
    return std::string(name) + ":" + std::to_string(portal_.port());
  }
  // No password, hash, skey or portal key in anything the user sees.
  void ExpectNoSecrets(const std::string& log) {
    // Checks three sources: the log passed in, the main log, and the text of every message box
    // shown.
    std::vector<std::string> seen = {log, main_log_.text};
    for (const MessageRequest& r : boxes_.shown) seen.push_back(r.text);
    for (const std::string& text : seen) {
      for (const std::string& secret :
           {std::string("pass-word1"), std::string("yw pass"), std::string("@S1000"),
            std::string("OPENKEY1"), std::string("PFKEY1")}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
      }
      // Every text is also checked against each non-empty `p` (password hash) sent to the login
      // endpoint. An empty `p` is skipped, because find("") would match at position 0.
      for (const HttpTestRequest& r : portal_.RequestsTo("login.qzone.test", "/login")) {
        const std::string p = FakePortal::Query(r.query)["p"];
        if (!p.empty()) {
          EXPECT_EQ(text.find(p), std::string::npos);
        }
      }
    }
  }

  ScopedRunDirectory run_dir_;
  FakePortal portal_;
  JumpingClock clock_;
  RecordingMessageBoxes boxes_;
  RecordingLogBox main_log_;
  std::vector<std::string> calls_;
  std::string page_;
  // Together with `nickname_`, these defaults let the game link succeed; the failure tests change
  // them.
  int32_t connect_result_ = 1;
  std::string nickname_ = "hero";
};

// Pins the fake's MD5 to known digests, the empty input included, so the hashes that later tests
// expect from `ExpectedHash` rest on a correct digest.
TEST_F(PortalLoginE2e, MD5OfTheFakeIsTheRealOne) {
  EXPECT_EQ(FakePortal::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");  // RFC 1321
  EXPECT_EQ(FakePortal::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  // The fake and the program reach the same hash by separate roads.
  EXPECT_EQ(FakePortal::ExpectedHash("abc123", 123456, "!abc"), "DFE43136FDF9187510CD49BE6029E353");
}

// For each operator, the test picks it in the add dialog, refreshes, waits for the portal, then
// compares the server box and the value saved in the server file. Each saved value joins every
// name with its number in brackets, each one ended by "|".
TEST_F(PortalLoginE2e, ServerListsOfEachPortal) {
  ManagerWindowDriver w;
  w.Click(u"添加按钮");
  struct Case {
    const char8_t* op;
    std::vector<std::string> servers;
    const char8_t* key;
    const char8_t* value;
  };
  const Case cases[] = {
      {u8"QQ空间",
       {Gbk(u8"双线1区"), Gbk(u8"电信-25区(New)")},
       u8"QQ空间",
       u8"双线1区[1]|电信-25区(New)[25]|"},
      // The Pengyou servers are kept under "QQ空间", where both QQ portals find them.
      {u8"QQ校友", {Gbk(u8"朋友7区")}, u8"QQ空间", u8"朋友7区[7]|"},
      {u8"要玩网",
       {Gbk(u8"要玩12服"), Gbk(u8"要玩13服")},
       u8"要玩网",
       u8"要玩12服[12]|要玩13服[13]|"},
      {u8"37wan", {Gbk(u8"3服 双线")}, u8"37wan", u8"3服 双线[3]|"},
  };
  // The Pengyou case writes under the same "QQ空间" key after the QQ空间 case, replacing that list.
  // That is why choosing QQ空间 again at the end shows only the Pengyou server.
  for (const Case& c : cases) {
    SCOPED_TRACE(Gbk(c.op));
    ASSERT_TRUE(ManagerWindowDriver::Choose(w.Operators(), Gbk(c.op)));
    w.Click(u"更新服务器按钮");
    ASSERT_TRUE(w.WaitForPortalWaits());
    EXPECT_EQ(ManagerWindowDriver::Items(w.Servers()), c.servers);
    EXPECT_EQ(ReadProfileString(ServerFilePath(), "Server", Gbk(c.key), "-"), Gbk(c.value));
  }
  ASSERT_TRUE(ManagerWindowDriver::Choose(w.Operators(), Gbk(u8"QQ空间")));
  EXPECT_EQ(ManagerWindowDriver::Items(w.Servers()), std::vector<std::string>{Gbk(u8"朋友7区")});

  // 要玩网 reads its list as the server-list member, then logs out.
  std::vector<std::string> paths;
  // The 要玩网 requests are kept in order: the member login, the list page, then the logout on the
  // district host's root.
  for (const HttpTestRequest& r : portal_.Requests()) {
    if (r.host.find("yaowan") != std::string::npos) paths.push_back(r.host + r.path);
  }
  EXPECT_EQ(paths,
            (std::vector<std::string>{"my.yaowan.test/", "dhsx.yaowan.test/vaz_server_list.html",
                                      "dhsx.yaowan.test/"}));
  // The list is read with the fixed member name, password and callback that the program sends for
  // this purpose, not with any user account.
  auto member = FakePortal::Query(portal_.RequestsTo("my.yaowan.test")[0].query);
  EXPECT_EQ(member["username"], "getserver");
  EXPECT_EQ(member["password"], "580947");
  EXPECT_EQ(member["callback"], "ahpvo8450062124539");
  EXPECT_EQ(FakePortal::Query(portal_.RequestsTo("dhsx.yaowan.test", "/")[0].query)["action"],
            "logout");
}

// Starts from a server file that holds one old entry per portal. It then makes the QQ空间 list
// empty, the 37wan page unusable, and the 要玩网 member login refused, and checks that none of this
// replaces a list.
TEST_F(PortalLoginE2e, ARefreshThatFindsNothingKeepsTheList) {
  ASSERT_TRUE(WriteFileAtomically(
      ServerFilePath(), Gbk(u8"[Web]\r\nName=QQ空间|要玩网|37wan|\r\n[Server]\r\n"
                            u8"QQ空间=旧1区[1]|\r\n要玩网=旧5服[5]|\r\n37wan=旧3服[3]|\r\n")));
  portal_.SetServerListPage("qzone", "<div class=\"con_daqu_1\"><ul></ul></div>");
  portal_.SetServerListPage("37wan", "<html>moved</html>");
  portal_.SetYaowanScript({-1, true, true});
  ManagerWindowDriver w;
  w.Click(u"添加按钮");
  for (const char8_t* op : {u8"QQ空间", u8"37wan", u8"要玩网"}) {
    ASSERT_TRUE(ManagerWindowDriver::Choose(w.Operators(), Gbk(op)));
    w.Click(u"更新服务器按钮");
    ASSERT_TRUE(w.WaitForPortalWaits());
    // A refresh that yields nothing leaves the single old entry in the box.
    EXPECT_EQ(w.Servers()->count(), 1);
  }
  // The file must come back byte for byte, so a refresh that finds nothing writes nothing.
  EXPECT_EQ(ReadFileBytes(ServerFilePath()).value_or(""),
            Gbk(u8"[Web]\r\nName=QQ空间|要玩网|37wan|\r\n[Server]\r\n"
                u8"QQ空间=旧1区[1]|\r\n要玩网=旧5服[5]|\r\n37wan=旧3服[3]|\r\n"));
  // The refused member login stops there, with the error box.
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text, Gbk(u8"更新失败，请手动添加"));
  EXPECT_EQ(boxes_.shown[0].icon, MessageIcon::kError);
  EXPECT_EQ(boxes_.shown[0].title, Gbk(u8"提示"));
  // After the refused member login, neither the list page nor the logout is requested.
  EXPECT_TRUE(portal_.RequestsTo("dhsx.yaowan.test").empty());
}

// A full QQ空间 login through the captcha, ending with the window closed and one session holding
// what the portal and the game link returned.
TEST_F(PortalLoginE2e, QzoneLoginWithCaptcha) {
  FakePortal::QqScript script;
  script.captcha = true;
  portal_.SetQqScript("qzone", script);
  Keep({Account(Gbk(u8"QQ空间"), "10001", "pass-word1", 1)});
  ManagerWindowDriver w;
  // What the user sees while the login waits for the code, then the code typed.
  int picture_width = 0;
  bool focused = false;
  std::string log_while_waiting;
  // Starts at 99 rather than 0, so the check below fails if the captcha callback never ran.
  size_t logins_while_waiting = 99;
  // The action runs once the captcha is on screen. It takes a snapshot of the picture, the focus,
  // the log and the login requests so far, then types the code in lower case.
  w.When([&w] { return w.CaptchaShown(); },
         [&] {
           picture_width = w.CaptchaPicture()->pixmap().width();
           focused = w.window()->focusWidget() == w.CaptchaBox();
           log_while_waiting = w.Log();
           logins_while_waiting = portal_.RequestsTo("login.qzone.test").size();
           w.EnterCaptcha("kxvd");  // the picture shows KXVD; the hash takes it in capitals
         });
  // The window closes at the end; keep what its log box said last.
  std::string last_log;
  // Each change copies the whole log, so `last_log` holds its text as of the final change.
  QObject::connect(w.Find<QPlainTextEdit>(u"日志编辑框"), &QPlainTextEdit::textChanged,
                   [&w, &last_log] { last_log = w.Log(); });
  // Starts the login of the first row, which is the only record kept.
  w.DoubleClick(0);
  ASSERT_TRUE(w.WaitForLoginEnd());
  EXPECT_EQ(last_log,
            Lines("10001", {u8"->开始登录！", u8"->请稍待...", u8"->请输入验证码", u8"->登录成功！",
                            u8"->开始登录游戏！", u8"->连接游戏成功！", u8"->登录游戏成功！",
                            u8"->正在读取信息...", u8"->请勿关闭窗口...", u8"->读取信息完成！",
                            u8"->可关闭登录窗口！"}));
  EXPECT_EQ(picture_width, 60);
  EXPECT_TRUE(focused);
  EXPECT_EQ(log_while_waiting,
            Lines("10001", {u8"->开始登录！", u8"->请稍待...", u8"->请输入验证码"}));
  // No login request may go out before the code is typed.
  EXPECT_EQ(logins_while_waiting, 0u);
  EXPECT_FALSE(w.IsOpen());  // the window closes after the login
  // The QQ road calls the parse step and passes an empty platform to the game login.
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"parse", "connect 127.0.0.1:8001", "login ", "load"}));
  // The completion line combines the account with the 88 and 99 set by the load routine.
  EXPECT_NE(main_log_.text.find(Gbk(u8"[10001]登陆完成,元宝:88,铜钱:99\r\n")), std::string::npos);

  // What the login left in the session.
  ASSERT_EQ(g_sessions.size(), 1u);
  const AccountSession& s = *g_sessions[0];
  EXPECT_EQ(g_selected_account, 1);
  EXPECT_EQ(s.connection.account_key, "10001");
  EXPECT_EQ(s.account.login_name, "10001");
  // The server time and the player id are the values the fake portal hands out, carried into the
  // session unchanged.
  EXPECT_EQ(s.connection.server_time, 1355000000);
  EXPECT_EQ(s.connection.player_id, "OPENID1");
  EXPECT_EQ(s.connection.game_url, "http://" + Host("s1.qzonegame.test") + "/game.php?seqid=77");
  EXPECT_EQ(s.connection.base_url, "http://" + Host("s1.qzonegame.test") + "/");
  EXPECT_EQ(s.connection.cookies, FakePortal::QqGameCookie());  // whole, however long
  // The parse routine saw the game page, and that page carries the nickname the login routine set.
  EXPECT_NE(page_.find("&player_name=hero"), std::string::npos);

  // The portal saw the steps as the portal expects them.
  auto check = FakePortal::Query(portal_.RequestsTo("check.qzone.test", "/check").at(0).query);
  EXPECT_EQ(check["uin"], "10001");
  EXPECT_EQ(check["appid"], "15000101");
  auto image = FakePortal::Query(portal_.RequestsTo("captcha.qzone.test", "/getimage").at(0).query);
  EXPECT_EQ(image["vc_type"], "vcTYPE1");
  EXPECT_EQ(image["aid"], "15000101");
  const HttpTestRequest login = portal_.RequestsTo("login.qzone.test", "/login").at(0);
  auto q = FakePortal::Query(login.query);
  EXPECT_EQ(q["verifycode"], "kxvd");  // as typed
  // The hash takes the password, the uin as the number 10001, and the code in capitals, while
  // `verifycode` keeps the case it was typed in.
  EXPECT_EQ(q["p"], FakePortal::ExpectedHash("pass-word1", 10001, "KXVD"));
  EXPECT_EQ(q["aid"], "15000101");
  // The u1 redirect is URL-encoded, dots included (%2E), and it includes the portal's port.
  EXPECT_NE(login.target.find("&aid=15000101&u1=http%3A%2F%2Fuser%2Eqzone%2Etest:" +
                              std::to_string(portal_.port()) +
                              "%2F20000%23%21app%3D100616996&h=1&ptredirect=0"),
            std::string::npos);
  const HttpTestRequest frame =
      portal_.RequestsTo("appframe.qzone.test", "/cgi-bin/qzapps/appframe.cgi").at(0);
  // The app frame is asked with the user page as Referer and with the skey cookie from the login
  // step.
  EXPECT_EQ(frame.Header("Referer").value_or(""),
            "http://" + Host("user.qzone.test") + "/10001#!app=100616996");
  EXPECT_NE(frame.Header("Cookie").value_or("").find("skey=@S10001"), std::string::npos);
  EXPECT_EQ(FakePortal::Query(frame.query)["pf"], "qzone");
  const HttpTestRequest canvas = portal_.RequestsTo("canvas.qzone.test").at(0);
  // The canvas query must match exactly, in order, with the open id, open key and pf key.
  EXPECT_EQ(canvas.query,
            "qz_height=600&qz_width=760&openid=OPENID1&openkey=OPENKEY1&pf=qzone&pfkey=PFKEY1"
            "&qz_ver=6&appcanvas=1&params=&via=QZ.MYAPP");
  auto game =
      FakePortal::Query(portal_.RequestsTo("open.qzone.test", "/app/login.php").at(0).query);
  EXPECT_EQ(game["serverid"], "1");
  EXPECT_EQ(game["action"], "release");
  const HttpTestRequest address = portal_.RequestsTo("gs.qzonegame.test", "/").at(0);
  // The address request repeats the whole canvas query after its own seqid, serverid, platform, s,
  // appid and sFrom fields.
  EXPECT_EQ(address.query,
            "seqid=77&serverid=1&platform=qzone&s=0.5707088242307912&appid=100616996&sFrom=qzone"
            "&qz_height=600&qz_width=760&openid=OPENID1&openkey=OPENKEY1&pf=qzone&pfkey=PFKEY1"
            "&qz_ver=6&appcanvas=1&params=&via=QZ.MYAPP");
  ExpectNoSecrets(main_log_.text);
}

// With this script, a login through the Pengyou portal needs no picture. The check step's own code
// "!QWE" goes into the login, and the game URL starts at the Pengyou address host.
TEST_F(PortalLoginE2e, PengyouLoginInCodeMode) {
  FakePortal::QqScript script;
  script.frame = false;
  portal_.SetQqScript("pengyou", script);
  // A GBK password: its UTF-16 units' low bytes go into the hash.
  Keep({Account(Gbk(u8"QQ校友"), "10002", Gbk(u8"密码abc"), 7)});
  ManagerWindowDriver w;
  w.DoubleClick(0);
  ASSERT_TRUE(w.WaitForLoginEnd());
  EXPECT_TRUE(portal_.RequestsTo("captcha.pengyou.test").empty());
  EXPECT_FALSE(w.IsOpen());
  ASSERT_EQ(g_sessions.size(), 1u);
  // A `find` result of 0 means the game URL must begin with this address, serverid=7 included.
  EXPECT_EQ(g_sessions[0]->connection.game_url.find("http://" + Host("gs.pengyougame.test") +
                                                    "/?seqid=77&serverid=7&platform=pengyou"),
            0u);

  const HttpTestRequest login = portal_.RequestsTo("login.pengyou.test", "/login").at(0);
  auto q = FakePortal::Query(login.query);
  EXPECT_EQ(q["verifycode"], "!QWE");
  EXPECT_EQ(q["aid"], "15004601");
  EXPECT_EQ(q["ptlang"], "2052");
  // Both Referers point into the Pengyou app page. The login's Referer carries that page
  // URL-encoded after "?".
  EXPECT_EQ(login.Header("Referer").value_or(""),
            "http://" + Host("www.pengyou.test") + "/?http%3A%2F%2F" + Host("apps.pengyou.test") +
                "%2F100616996%3Fadtag%3Dapplist_shouye");
  const HttpTestRequest frame = portal_.RequestsTo("appframe.pengyou.test").at(0);
  EXPECT_EQ(frame.Header("Referer").value_or(""),
            "http://" + Host("apps.pengyou.test") + "/100616996?adtag=applist_shouye");
  EXPECT_EQ(FakePortal::Query(frame.query)["pf"], "pengyou");
}

// Each script changes one field of the default script (`code_mode`). Every case must end its log
// with the expected lines, leave no session, reach at most the parse step, keep the window open
// and show no secret.
TEST_F(PortalLoginE2e, QqLoginFailures) {
  struct Case {
    const char* name;
    const char* portal;
    const char8_t* op;
    const char* account;
    const char* password;
    FakePortal::QqScript script;
    const char* typed;  // the captcha typed, for a captcha script
    std::vector<const char8_t*> tail;
  };
  FakePortal::QqScript code_mode;
  FakePortal::QqScript captcha = code_mode;
  captcha.captcha = true;
  FakePortal::QqScript not_opened = code_mode;
  not_opened.app_opened = false;
  FakePortal::QqScript busy = code_mode;
  busy.app_frame_msg_json = "\"busy\"";
  FakePortal::QqScript ret1 = code_mode;
  ret1.game_ret = 1;
  FakePortal::QqScript no_address = code_mode;
  no_address.page_has_address = false;
  FakePortal::QqScript no_picture = captcha;
  no_picture.captcha_bytes = "<html>busy</html>";
  FakePortal::QqScript network = code_mode;
  network.login_reply_utf8 =
      reinterpret_cast<const char*>(u8"ptuiCB('7','0','','0','网络连接出现异常');");

  const Case cases[] = {
      {"wrong password",
       "qzone",
       u8"QQ空间",
       "10001",
       "wrong",
       code_mode,
       "",
       {u8"->帐号或密码不正确", u8"->登录失败！"}},
      {"wrong code",
       "qzone",
       u8"QQ空间",
       "10001",
       "pass-word1",
       captcha,
       "ABCD",
       {u8"->请输入验证码", u8"->验证码不正确。", u8"->登录失败！"}},
      {"not opened on the zone",
       "qzone",
       u8"QQ空间",
       "10001",
       "pass-word1",
       not_opened,
       "",
       {u8"->未开通应用,请从QQ空间进入游戏后再登陆", u8"->登录失败！"}},
      {"not opened on Pengyou",
       "pengyou",
       u8"QQ校友",
       "10001",
       "pass-word1",
       not_opened,
       "",
       {u8"->未开通应用,请从朋友网进入游戏后再登陆", u8"->登录失败！"}},
      {"app frame says something else",
       "qzone",
       u8"QQ空间",
       "10001",
       "pass-word1",
       busy,
       "",
       {u8"->请稍待...", u8"->登录失败！"}},
      {"game login ret 1",
       "pengyou",
       u8"QQ校友",
       "10001",
       "pass-word1",
       ret1,
       "",
       {u8"->请稍待...", u8"->登录失败！"}},
      {"game page without address",
       "qzone",
       u8"QQ空间",
       "10001",
       "pass-word1",
       no_address,
       "",
       {u8"->游戏页面没有服务器地址", u8"->登录失败！"}},
      {"captcha that is no picture",
       "qzone",
       u8"QQ空间",
       "10001",
       "pass-word1",
       no_picture,
       "",
       {u8"->未能获取验证码", u8"->登录失败！"}},
      {"portal reports a network fault",
       "qzone",
       u8"QQ空间",
       "10001",
       "pass-word1",
       network,
       "",
       {u8"->网络连接出现异常", u8"->登录失败！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    portal_.SetQqScript(c.portal, c.script);
    // Cookies are cleared so a case cannot log in with what an earlier case left behind.
    SystemCookieStore()->Clear();
    Keep({Account(Gbk(c.op), c.account, c.password)});
    ManagerWindowDriver w;
    // A code is typed only for cases with a non-empty `typed`. The captcha script is the only one
    // that shows a picture.
    if (*c.typed) w.When([&w] { return w.CaptchaShown(); }, [&w, &c] { w.EnterCaptcha(c.typed); });
    w.DoubleClick(0);
    ASSERT_TRUE(w.WaitForLoginEnd());
    const std::string log = w.Log();
    const std::string tail = Lines(c.account, c.tail);
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_TRUE(g_sessions.empty());
    // "game page without address" fails after the parse routine ran; the other cases fail before
    // it.
    EXPECT_TRUE(calls_.empty() || calls_ == std::vector<std::string>{"parse"});
    EXPECT_TRUE(w.IsOpen());
    ExpectNoSecrets(log);
    calls_.clear();
    // Puts the portal back on the default script, so a failing script does not stay on it after
    // its case.
    portal_.SetQqScript(c.portal, code_mode);
  }
}

// Three ways the captcha wait ends without a login. Each runs in its own scope, so one window is
// destroyed before the next opens.
TEST_F(PortalLoginE2e, CaptchaWaitEnds) {
  FakePortal::QqScript script;
  script.captcha = true;
  portal_.SetQqScript("qzone", script);
  Keep({Account(Gbk(u8"QQ空间"), "10001", "pass-word1")});

  {  // Enter on an empty box cancels.
    ManagerWindowDriver w;
    w.When([&w] { return w.CaptchaShown(); }, [&w] { w.EnterCaptcha(""); });
    w.DoubleClick(0);
    ASSERT_TRUE(w.WaitForLoginEnd(10000));
    EXPECT_EQ(w.Log(), Lines("10001", {u8"->开始登录！", u8"->请稍待...", u8"->请输入验证码",
                                       u8"->验证码输入已取消", u8"->登录失败！"}));
    EXPECT_FALSE(w.CaptchaPanel()->isVisible());
  }
  {  // Nobody types for three minutes.
    ManagerWindowDriver w;
    // Jumps the clock by 181000 ms, one second past three minutes.
    w.When([&w] { return w.CaptchaShown(); }, [this] { clock_.offset += 3 * 60 * 1000 + 1000; });
    w.DoubleClick(0);
    // The jump moves this wait's clock too: its time-out lies beyond it.
    ASSERT_TRUE(w.WaitForLoginEnd(3 * 60 * 1000 + 10000));
    EXPECT_NE(w.Log().find(Lines("10001", {u8"->验证码输入超时", u8"->登录失败！"})),
              std::string::npos);
    EXPECT_FALSE(w.CaptchaPanel()->isVisible());
  }
  {  // The window closes.
    ManagerWindowDriver w;
    w.When([&w] { return w.CaptchaShown(); }, [&w] { w.window()->close(); });
    w.DoubleClick(0);
    ASSERT_TRUE(w.WaitForLoginEnd(10000));
    EXPECT_FALSE(w.IsOpen());
  }
  // None of the three endings ever sent the login request.
  EXPECT_TRUE(portal_.RequestsTo("login.qzone.test").empty());
  EXPECT_TRUE(g_sessions.empty());
}

// While the captcha waits, the second row's double click must be turned away, and clicking the
// picture must fetch a new one and empty the box. After that, the typed code still completes the
// first login.
TEST_F(PortalLoginE2e, CaptchaRefreshAndASecondDoubleClick) {
  FakePortal::QqScript script;
  script.captcha = true;
  portal_.SetQqScript("qzone", script);
  Keep({Account(Gbk(u8"QQ空间"), "10001", "pass-word1"), Account("37wan", "other", "x")});
  ManagerWindowDriver w;
  std::string log_after_second;
  bool still_running = false;
  bool box_emptied = false;
  w.When([&w] { return w.CaptchaShown(); },
         [&] {
           w.DoubleClick(1);
           log_after_second = w.Log();
           w.CaptchaBox()->setText(QStringLiteral("old"));
           w.ClickLabel(u"验证码图片框");
         });
  // Fires after the refresh: a second image request has been made and no portal wait is pending.
  w.When(
      [this] {
        return portal_.RequestsTo("captcha.qzone.test").size() == 2 &&
               AccountManagerWindow::PortalWaitsPending() == 0;
      },
      [&] {
        still_running = PortalLoginRunning();
        box_emptied = w.CaptchaBox()->text().isEmpty();
        w.EnterCaptcha("KXVD");
      });
  w.DoubleClick(0);
  ASSERT_TRUE(w.WaitForLoginEnd());
  // The refused row gets the "busy with another account" line and no start line of its own.
  EXPECT_NE(log_after_second.find(Gbk(u8"other->正在登录其他帐号，请稍后再试！\r\n")),
            std::string::npos);
  EXPECT_EQ(log_after_second.find(Gbk(u8"other->开始登录！")), std::string::npos);
  EXPECT_TRUE(still_running);
  EXPECT_TRUE(box_emptied);
  // The refresh repeats the check step, so it is requested twice.
  EXPECT_EQ(portal_.RequestsTo("check.qzone.test").size(), 2u);
  EXPECT_EQ(g_sessions.size(), 1u);
}

// A portal that never answers costs the request's time-out (the clock jumps over it here).
TEST_F(PortalLoginE2e, AStalledPortalEndsTheLogin) {
  struct Case {
    const char* host;
    const char* path;
    bool captcha;
    std::vector<const char8_t*> tail;
  };
  const Case cases[] = {
      {"captcha.qzone.test", "/getimage", true, {u8"->未能获取验证码", u8"->登录失败！"}},
      {"login.qzone.test", "/login", false, {u8"->登录异常!", u8"->登录失败！"}},
  };
  // Each case stalls one endpoint and jumps the clock 91 s once that endpoint has been reached.
  // The log must then end with that case's failure lines.
  Keep({Account(Gbk(u8"QQ空间"), "10001", "pass-word1")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    FakePortal::QqScript script;
    script.captcha = c.captcha;
    portal_.SetQqScript("qzone", script);
    portal_.Stall(c.host, c.path);
    ManagerWindowDriver w;
    w.When([this, &c] { return !portal_.RequestsTo(c.host, c.path).empty(); },
           [this] { clock_.offset += 91 * 1000; });
    w.DoubleClick(0);
    ASSERT_TRUE(w.WaitForLoginEnd(91 * 1000 + 20000));  // beyond the clock's jump
    const std::string log = w.Log();
    const std::string tail = Lines("10001", c.tail);
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_TRUE(g_sessions.empty());
  }
  // The program gave up the stalled requests instead of holding them.
  EXPECT_TRUE(WaitPumpingUntil([this] { return portal_.server().AbandonedStalls() == 2; }, 10000));
}

// The 要玩网 road fills the connection without the parse routine, so the calls start at connect. The
// session carries the platform, the login name, the server and six login parameters from the game
// page.
TEST_F(PortalLoginE2e, YaowanLogin) {
  Keep({Account(Gbk(u8"要玩网"), "member&1", "yw pass", 12)});
  ManagerWindowDriver w;
  w.DoubleClick(0);
  ASSERT_TRUE(w.WaitForLoginEnd());
  EXPECT_EQ(calls_, (std::vector<std::string>{"connect 127.0.0.1:8001", "login vaz", "load"}));
  EXPECT_FALSE(w.IsOpen());
  ASSERT_EQ(g_sessions.size(), 1u);
  const AccountSession& s = *g_sessions[0];
  EXPECT_EQ(s.account.platform, "vaz");
  EXPECT_EQ(s.account.login_name, "hero12");
  EXPECT_EQ(s.account.game_server_id, "s12");
  EXPECT_EQ(s.connection.account_key, "member&1");
  EXPECT_EQ(s.connection.game_url,
            "http://" + Host("s12.dhsx.yaowan.test") + "/game.php?district=12");
  EXPECT_EQ(s.connection.base_url, "http://" + Host("s12.dhsx.yaowan.test") + "/");
  EXPECT_NE(s.connection.cookies.find(FakePortal::YaowanGameCookie()), std::string::npos);
  const std::array<std::string, 6> params = {"hero12", "HC12",       "1355000000",
                                             "vaz",    "1354000000", "1"};
  // Only the first six parameters come from the page; the seventh stays empty.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(s.connection.login_params[i], params[i]);
  EXPECT_EQ(s.connection.login_params[6], "");

  // The short road: member login, district page, game page; the name and password arrive whole.
  std::vector<std::string> paths;
  // Only three requests are made in all, and none of them goes to a server list or a logout.
  for (const HttpTestRequest& r : portal_.Requests()) paths.push_back(r.host + r.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"my.yaowan.test/", "www.yaowan.test/Default.php",
                                             "s12.dhsx.yaowan.test/game.php"}));
  const HttpTestRequest member = portal_.Requests()[0];
  // The & in the member name and the space in the password reach the portal encoded as %26 and
  // %20.
  EXPECT_NE(member.target.find("username=member%261&password=yw%20pass&callback="),
            std::string::npos);
  EXPECT_EQ(FakePortal::Query(portal_.Requests()[1].query)["district_id"], "12");
  ExpectNoSecrets(main_log_.text);
}

// Failures after the portal login: a failed connect keeps the session and the window, while a game
// login without a nickname removes the session.
TEST_F(PortalLoginE2e, GameLinkFailuresAfterThePortal) {
  Keep({Account(Gbk(u8"要玩网"), "member&1", "yw pass", 12)});
  {  // No connection: the row stays, unconnected.
    connect_result_ = 0;
    ManagerWindowDriver w;
    w.DoubleClick(0);
    ASSERT_TRUE(w.WaitForLoginEnd());
    EXPECT_EQ(w.Log(), Lines("member&1", {u8"->开始登录！", u8"->请稍待...", u8"->登录成功！",
                                          u8"->开始登录游戏！", u8"->连接游戏失败！"}));
    EXPECT_EQ(g_sessions.size(), 1u);
    EXPECT_TRUE(w.IsOpen());
  }
  // Drops the kept session so the second case starts with none.
  ReleaseAllSessions();
  {  // No character after the game login: the new row goes again.
    connect_result_ = 1;
    nickname_.clear();
    ManagerWindowDriver w;
    w.DoubleClick(0);
    ASSERT_TRUE(w.WaitForLoginEnd());
    EXPECT_EQ(w.Log(), Lines("member&1", {u8"->开始登录！", u8"->请稍待...", u8"->登录成功！",
                                          u8"->开始登录游戏！", u8"->连接游戏成功！",
                                          u8"->登录游戏失败！"}));
    EXPECT_TRUE(g_sessions.empty());
    // Without a nickname, the load step and the completion line never happen.
    EXPECT_EQ(main_log_.text.find(Gbk(u8"登陆完成")), std::string::npos);
  }
}

// `requests` says how far each case goes: 1 stops at the member login, 2 after the district page,
// 3 after the game page. No case reaches the game link.
TEST_F(PortalLoginE2e, YaowanLoginFailures) {
  struct Case {
    const char* name;
    const char* password;
    FakePortal::YaowanScript script;
    size_t requests;
    std::vector<const char8_t*> tail;
  };
  const Case cases[] = {
      {"wrong password", "nope", {0, true, true}, 1, {u8"->用户名或密码错误", u8"->登录失败！"}},
      {"another refusal", "yw pass", {-5, true, true}, 1, {u8"->请稍待...", u8"->登录失败！"}},
      {"no game server link", "yw pass", {0, false, true}, 2, {u8"->请稍待...", u8"->登录失败！"}},
      {"game page without port",
       "yw pass",
       {0, true, false},
       3,
       {u8"->游戏页面没有服务器地址", u8"->登录失败！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    portal_.SetYaowanScript(c.script);
    // Requests are cleared for each case, so the count covers only that case.
    portal_.server().ClearRequests();
    SystemCookieStore()->Clear();
    Keep({Account(Gbk(u8"要玩网"), "member&1", c.password, 12)});
    ManagerWindowDriver w;
    w.DoubleClick(0);
    ASSERT_TRUE(w.WaitForLoginEnd());
    const std::string log = w.Log();
    const std::string tail = Lines("member&1", c.tail);
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_EQ(portal_.Requests().size(), c.requests);
    EXPECT_TRUE(g_sessions.empty());
    EXPECT_TRUE(calls_.empty());
    ExpectNoSecrets(log);
  }
}

}  // namespace
