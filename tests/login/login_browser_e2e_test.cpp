// The login browser with a real Chromium on the loopback portal's pages and the fake game
// server: the user's own login on the portal page brings the account online.
#include <gtest/gtest.h>

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QToolBar>
#include <QWebEnginePage>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/http_client.h"
#include "core/protocol.h"
#include "core/proxy_setting.h"
#include "link/game_link.h"
#include "login/game_hand_over.h"
#include "login/login_browser_window.h"
#include "login/web_login.h"
#include "platform/browser_engine.h"
#include "platform/cookie_store.h"
#include "platform/game_socket.h"
#include "platform/http_client.h"
#include "platform/login_browser_view.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_portal.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

constexpr char kPlayer[] = "Mod_Player_Base";
constexpr int kPageWaitMs = 30000;

std::string PlayerInfoValues(const std::string& nickname) {
  std::string values = "[\"" + nickname + "\"";
  for (int i = 1; i < 29; ++i) values += "," + std::to_string(i == 1 ? 30 : 0);
  return values + "]";
}

// Counts how often a widget was shown and hidden.
class VisibilitySpy : public QObject {
 public:
  explicit VisibilitySpy(QWidget* widget) { widget->installEventFilter(this); }
  int shown = 0;
  int hidden = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shown;
    if (event->type() == QEvent::Hide) ++hidden;
    return false;
  }
};

class LoginBrowserE2e : public ::testing::Test {
 protected:
  // One portal for the whole process: the browser's host names are mapped to its port once,
  // before the browser starts.
  static void SetUpTestSuite() {
    LoadProtocolTables();
    portal_ = new FakePortal();
    MapBrowserHostsToLoopback(portal_->port());
  }
  static void TearDownTestSuite() {
    delete portal_;
    portal_ = nullptr;
  }

  LoginBrowserE2e() {
    ReleaseAllSessions();
    SystemCookieStore()->Clear();
    g_proxy.Set({});
    g_browser_qq.clear();
    g_browser_popup_url.clear();
    g_web_login_busy = 0;
    server_ = std::make_unique<FakeGameServer>();
    old_policy_port_ = std::exchange(g_policy_port, server_->PolicyPort());
    server_->SetZeroReplies(true);
    server_->Reply(kPlayer, "login", "[9,812,0,0]");
    server_->Reply(kPlayer, "get_player_info", PlayerInfoValues("xian"));
    portal_->SetQqScript("qzone", {});
    portal_->PointProgramHere();
    portal_->AddQqAccount("12345", "pw1");
    portal_->SetGameServer(FakeGameServer::Host(), server_->GamePort());
    portal_->server().ClearRequests();
    InstallGameLinkRoutines();
  }
  ~LoginBrowserE2e() override {
    delete window_.data();
    ReleaseAllSessions();
    SetGameLinkRoutines({});
    g_policy_port = old_policy_port_;
    WaitPumpingUntil([] { return HttpWorkersRunning() == 0; }, 10000);
    SetHttpTestHosts({});
    SystemCookieStore()->Clear();
  }

  LoginBrowserWindow* Open() {
    window_ = new LoginBrowserWindow();
    QObject::connect(window_->browser(), &QWebEngineView::loadFinished, window_,
                     [this] { last_loaded_ = window_->browser()->CurrentAddress(); });
    window_->show();
    EXPECT_TRUE(WaitForPage(FakePortal::kWebStartPage));
    return window_;
  }

  // Waits until the browser has loaded a page at this address since the last wait.
  bool WaitForPage(const std::string& address) {
    const bool loaded = WaitPumpingUntil(
        [&] { return window_ && last_loaded_ == address; }, kPageWaitMs);
    last_loaded_.clear();
    return loaded;
  }

  QVariant RunScript(const QString& script) {
    bool done = false;
    QVariant result;
    window_->browser()->page()->runJavaScript(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    EXPECT_TRUE(WaitPumpingUntil([&] { return done; }, kPageWaitMs)) << script.toStdString();
    return result;
  }

  // What the user does on the portal's login page.
  void LogInOnThePortalPage(const std::string& qq, const std::string& password) {
    window_->browser()->Navigate(FakePortal::kWebLoginPage);
    ASSERT_TRUE(WaitForPage(FakePortal::kWebLoginPage));
    RunScript(QString::fromStdString("document.getElementById('u').value = '" + qq +
                                     "'; document.getElementById('p').value = '" + password +
                                     "'; document.getElementById('login').submit();"));
  }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const MessageRequest& r : boxes_.shown) texts.push_back(r.text + "|" + r.title);
    return texts;
  }

  std::string GameHost() const {
    return std::string(FakePortal::kWebGameHost) + ":" + std::to_string(portal_->port());
  }

  static FakePortal* portal_;
  ScopedRunDirectory run_dir_;
  RecordingMessageBoxes boxes_;
  RecordingLogBox main_log_;
  FakeHotKeyRegistrar hot_keys_;
  std::unique_ptr<FakeGameServer> server_;
  int old_policy_port_ = 0;
  QPointer<LoginBrowserWindow> window_;
  std::string last_loaded_;
};

FakePortal* LoginBrowserE2e::portal_ = nullptr;

TEST_F(LoginBrowserE2e, TheUsersLoginOnThePortalPageBringsTheAccountOnline) {
  Open();
  LogInOnThePortalPage("12345", "pw1");
  // The window closes itself after a good web login.
  ASSERT_TRUE(WaitPumpingUntil([&] { return window_.isNull(); }, kPageWaitMs * 2))
      << window_->browser()->CurrentAddress();

  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Gbk(u8"登录完成，可以关闭网页|信息：")});
  EXPECT_EQ(g_browser_qq, "12345");
  // The application page opened the game's page in a new window; it came into the browser.
  EXPECT_EQ(g_browser_popup_url, "http://" + std::string(FakePortal::kWebGameHost) +
                                     "/index.php?openid=W1");
  // The portal's login cookie reached the program's cookie store.
  bool portal_cookie = false;
  for (const Cookie& c : SystemCookieStore()->AllCookies()) {
    if (c.name == "skey" && c.value == "@W12345") portal_cookie = true;
  }
  EXPECT_TRUE(portal_cookie);

  ASSERT_EQ(g_sessions.size(), 1u);
  const AccountSession& s = *g_sessions[0];
  EXPECT_EQ(s.connection.account_key, "12345");
  EXPECT_EQ(s.connection.game_url, "http://" + GameHost() + "/game.php?server=s1&openid=W1");
  EXPECT_EQ(s.connection.base_url, "http://" + GameHost() + "/");
  // The game page named the server only because the request carried the browser's cookie.
  EXPECT_NE(s.connection.cookies.find("appkey=K1"), std::string::npos) << s.connection.cookies;
  EXPECT_EQ(s.connection.link_state, "online");
  EXPECT_EQ(s.connection.player_id, "812");
  EXPECT_EQ(s.player.nickname, "xian");
  EXPECT_EQ(g_selected_account, 1);
  EXPECT_EQ(RowState(1), Gbk(u8"暂停运行"));
  const std::vector<FakeRequest> requests = server_->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().action, "login");
  EXPECT_EQ(requests.back().action, "close_take_bible");  // the data load ran to its end

  // The same QQ number again: refused on the jump address, back to the start page.
  Open();
  LogInOnThePortalPage("12345", "pw1");
  ASSERT_TRUE(WaitPumpingUntil([&] { return boxes_.shown.size() == 2; }, kPageWaitMs));
  EXPECT_EQ(BoxTexts().back(), Gbk(u8"此QQ号已经登录！|提示"));
  EXPECT_EQ(boxes_.shown.back().icon, MessageIcon::kInformation);
  EXPECT_TRUE(WaitForPage(FakePortal::kWebStartPage));
  EXPECT_EQ(g_sessions.size(), 1u);
  EXPECT_EQ(server_->ConnectionCount(), 1);

  // Another QQ number in the same window: the game's page, opened in a new window again, still
  // comes into the browser, and a second account comes online.
  portal_->AddQqAccount("23456", "pw2");
  LogInOnThePortalPage("23456", "pw2");
  ASSERT_TRUE(WaitPumpingUntil([&] { return window_.isNull(); }, kPageWaitMs * 2));
  ASSERT_EQ(g_sessions.size(), 2u);
  EXPECT_EQ(g_sessions[1]->connection.account_key, "23456");
  EXPECT_EQ(g_sessions[1]->connection.link_state, "online");
  EXPECT_EQ(g_selected_account, 2);
  EXPECT_EQ(BoxTexts().back(), Gbk(u8"登录完成，可以关闭网页|信息："));
}

TEST_F(LoginBrowserE2e, AGamePageWithoutTheServerEndsTheWebLoginQuietly) {
  FakePortal::QqScript script;
  script.page_has_address = false;
  portal_->SetQqScript("qzone", script);
  Open();
  VisibilitySpy notice(window_->loginNotice());
  LogInOnThePortalPage("12345", "pw1");
  ASSERT_TRUE(WaitPumpingUntil([&] { return notice.hidden >= 1; }, kPageWaitMs * 2));
  ASSERT_FALSE(window_.isNull());  // stays open for another try
  EXPECT_EQ(notice.shown, 1);
  EXPECT_FALSE(window_->loginNotice()->isVisible());
  EXPECT_EQ(window_->noticeLabel()->text(), QStringLiteral(u"游戏登陆中，请稍后..."));
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_TRUE(g_sessions.empty());
  EXPECT_EQ(g_web_login_busy, 0);
  EXPECT_EQ(server_->ConnectionCount(), 0);
  // The web login itself asked for the game page (the browser's frame asked as well).
  EXPECT_GE(portal_->RequestsTo(FakePortal::kWebGameHost, "/game.php").size(), 2u);
}

TEST_F(LoginBrowserE2e, PagesNeverLeaveTheBrowserOrTheWeb) {
  portal_->server().Handle("links.web.test", "/", [](const HttpTestRequest&) {
    return HttpTestResponse::Text(
               "<html><body><a id=\"file\" href=\"file:///etc/hostname\">f</a>"
               "<a id=\"app\" href=\"velmora-test:run\">p</a></body></html>")
        .With("Content-Type", "text/html");
  });
  portal_->server().Handle("opener.web.test", "/", [](const HttpTestRequest&) {
    return HttpTestResponse::Text(
               "<html><body><script>window.open('http://links.web.test/');</script></body>"
               "</html>")
        .With("Content-Type", "text/html");
  });
  Open();
  // A new window that is not the game's page opens in the browser itself.
  window_->browser()->Navigate("http://opener.web.test/");
  ASSERT_TRUE(WaitForPage("http://links.web.test/"));
  EXPECT_EQ(g_browser_popup_url, "");

  for (const char* link : {"file", "app"}) {
    RunScript(QString::fromLatin1("document.getElementById('%1').click();").arg(link));
    WaitPumping(300);
    EXPECT_EQ(window_->browser()->CurrentAddress(), "http://links.web.test/") << link;
  }
  window_->browser()->Navigate("file:///etc/hostname");
  WaitPumping(300);
  EXPECT_EQ(window_->browser()->CurrentAddress(), "http://links.web.test/");
}

// The portals answer in the program's language, their error pages too, whatever the system's.
TEST_F(LoginBrowserE2e, PagesAskForChinese) {
  Open();
  int asked = 0;
  for (const HttpTestRequest& r : portal_->server().Requests()) {
    if (r.host != "start.web.test") continue;
    ++asked;
    const std::optional<std::string> language = r.Header("Accept-Language");
    ASSERT_TRUE(language.has_value()) << r.path;
    EXPECT_EQ(language->rfind("zh-CN,zh;q=", 0), 0u) << *language;
  }
  EXPECT_GT(asked, 0);
}

TEST_F(LoginBrowserE2e, ToolbarAndLayout) {
  Open();
  QList<QAction*> actions = window_->toolbar()->actions();
  QStringList captions;
  for (QAction* a : actions) captions << a->text();
  EXPECT_EQ(captions.join(QLatin1Char(',')),
            QStringLiteral(u"后退,前进,停止,刷新,主页,空间,朋友,论坛,游戏,搜索"));
  EXPECT_EQ(actions.at(7)->toolTip(), QStringLiteral(u"官方论坛"));

  window_->resize(600, 400);
  window_->OnBrowserResized();
  EXPECT_EQ(window_->browser()->geometry(), QRect(0, 40, 594, 330));
  EXPECT_EQ(window_->loginNotice()->pos(), QPoint(197, 105));

  // "游戏" without a selected account does nothing; with one it opens its game page.
  g_selected_account = 0;
  window_->OnBrowserToolbar(8);
  window_->OnBrowserToolbar(10);
  WaitPumping(300);
  EXPECT_EQ(window_->browser()->CurrentAddress(), FakePortal::kWebStartPage);

  portal_->server().Handle("game.web.test", "/", [](const HttpTestRequest& r) {
    return HttpTestResponse::Text("<html><body>game</body></html>")
        .With("Content-Type", "text/html");
  });
  AccountSession s;
  s.connection.account_key = "777";
  s.connection.game_url = "http://game.web.test/";
  g_selected_account = AddSession(s);
  // The program's own cookies go with it.
  Cookie mine;
  mine.domain = "game.web.test";
  mine.name = "mine";
  mine.value = "M1";
  SystemCookieStore()->SetCookie(mine);
  window_->OnBrowserToolbar(8);
  ASSERT_TRUE(WaitForPage("http://game.web.test/"));
  const std::vector<HttpTestRequest> requests = portal_->RequestsTo("game.web.test", "/");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().Header("Cookie").value_or(""), "mine=M1");

  window_->OnBrowserToolbar(5);
  ASSERT_TRUE(WaitPumpingUntil(
      [&] {
        const auto asked = portal_->RequestsTo(FakePortal::kWebAppHost,
                                               std::string("/myhome/") + FakePortal::kAppId);
        return !asked.empty() && asked.back().query == "via=QBAR.QZAPP";
      },
      kPageWaitMs));
}

}  // namespace
