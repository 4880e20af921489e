// The debug window against loopback servers: raw HTTP requests on HttpTestServer, raw game
// requests on the fake game server.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/account_list.h"
#include "core/http_client.h"
#include "core/protocol.h"
#include "core/proxy_setting.h"
#include "platform/cookie_store.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/fakes/http_test_server.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "ui/debug_tool_window.h"
#include "ui/main_window.h"

namespace {

// A generous bound for waits on fibers and loopback servers.
constexpr int kLongMs = 60000;

QString Q(const char16_t* text) { return QString::fromUtf16(text); }

class DebugToolWindowE2eTest : public ::testing::Test {
 protected:
  // Loaded once for the whole suite. Request building looks modules and actions up in these
  // tables.
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    // Each test starts with no listed account, nothing selected, an empty cookie store and no
    // proxy.
    ReleaseAllSessions();
    g_selected_account = 0;
    SystemCookieStore()->Clear();
    g_proxy.Set({});
    window_ = std::make_unique<DebugToolWindow>();
  }

  void TearDown() override {
    // Fibers end first and only then does the window go. HTTP workers must then reach zero within
    // 10 s, or the test fails, before cookies and sessions are cleared.
    WaitForFibers(kLongMs);
    window_.reset();
    g_proxy.Set({});
    EXPECT_TRUE(WaitPumpingUntil([] { return HttpWorkersRunning() == 0; }, 10000));
    SystemCookieStore()->Clear();
    ReleaseAllSessions();
    g_selected_account = 0;
  }

  template <typename T>
  T* Child(const char16_t* name) const {
    T* child = window_->findChild<T*>(Q(name));
    // Missing controls are reported by name; the pointer returned is then null.
    EXPECT_TRUE(child) << QString::fromUtf16(name).toStdString();
    return child;
  }
  QLineEdit* Box1() const { return Child<QLineEdit>(u"编辑框1"); }
  QLineEdit* Box2() const { return Child<QLineEdit>(u"编辑框2"); }
  QPlainTextEdit* Box3() const { return Child<QPlainTextEdit>(u"编辑框3"); }
  QPlainTextEdit* Box4() const { return Child<QPlainTextEdit>(u"编辑框4"); }
  QString Shown() const { return Box4()->toPlainText(); }

  // A session on the fake game server, its link open for game traffic, selected.
  void GoOnline() {
    server_ = std::make_unique<FakeGameServer>();
    server_->SetZeroReplies(true);
    // Account key 10001 is listed against the fake server. Its link must open before it is
    // selected by its index.
    const std::shared_ptr<AccountSession> session = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session, *server_));
    g_selected_account = IndexOfSession(session);
  }

  // Boxes 1 to 3 hold module, action and argument list. The handler is called directly, not
  // through the button's fiber.
  void Request(const QString& module, const QString& action, const QString& arguments) {
    Box1()->setText(module);
    Box2()->setText(action);
    Box3()->setPlainText(arguments);
    window_->OnDebugRequestButton();
  }

  ScopedRunDirectory run_directory_;
  std::unique_ptr<DebugToolWindow> window_;
  std::unique_ptr<FakeGameServer> server_;
};

TEST_F(DebugToolWindowE2eTest, DesignAndLayout) {
  EXPECT_EQ(window_->windowTitle(), Q(u"调试"));
  window_->show();
  EXPECT_EQ(window_->size(), QSize(803, 549));
  auto* group = Child<QGroupBox>(u"测试分组框");
  EXPECT_EQ(group->size(), QSize(778, 507));
  // The column of controls 8 pixels inside the group's right edge, as wide as its longest
  // choice needs (the design's 74 at least); the boxes end 6 pixels before it.
  const int column_width = Child<QWidget>(u"组合框1")->width();
  EXPECT_GE(column_width, 74);
  // With the design group of 778 and a column of 74, this is 778 - 8 - 74 = 696, so box 4 is 682
  // wide.
  const int column_left = group->width() - 8 - column_width;  // 696 in the design
  EXPECT_EQ(Box4()->size(), QSize(column_left - 14, 347));
  const char16_t* column[] = {u"按钮1", u"按钮2", u"组合框1", u"按钮5",
                              u"组合框2", u"按钮3", u"按钮4", u"按钮6"};
  int last_top = -1;
  for (const char16_t* name : column) {
    auto* control = Child<QWidget>(name);
    EXPECT_EQ(control->x(), column_left);
    EXPECT_EQ(control->width(), column_width);
    // The controls stack strictly downward in the listed order.
    EXPECT_GT(control->y(), last_top);
    last_top = control->y();
  }
  EXPECT_EQ(Child<QPushButton>(u"按钮6")->text(), Q(u"删换行符"));
  QStringList charsets;
  for (int i = 0; i < Child<QComboBox>(u"组合框1")->count(); ++i)
    charsets << Child<QComboBox>(u"组合框1")->itemText(i);
  // The choices for how a response body is read.
  EXPECT_EQ(charsets, QStringList({"UTF8", "GBK", "UTF8-USC2", "GBK-USC2", "UNICODE"}));

  window_->resize(1000, 700);
  // The window grew by 197 x 151 and the group grows by the same, 778 + 197 = 975 and 507 + 151 =
  // 658. Box 4's height goes from 347 to 347 + 151 = 498.
  EXPECT_EQ(group->size(), QSize(975, 658));
  for (QWidget* box : std::initializer_list<QWidget*>{Box1(), Box2(), Box3(), Box4()})
    EXPECT_EQ(box->width(), 975 - 8 - column_width - 14);
  EXPECT_EQ(Box4()->height(), 498);
  EXPECT_EQ(Child<QWidget>(u"按钮6")->x(), 975 - 8 - column_width);
}

TEST_F(DebugToolWindowE2eTest, OpeningFillsTheSelectedAccountsBaseAddress) {
  window_->OnDebugWindowCreated();
  // With no account selected the address box stays empty.
  EXPECT_EQ(Box1()->text(), "");

  AccountSession login;
  login.connection.account_key = "10001";
  login.connection.base_url = "http://s12.game.test/";
  // AddSession returns the row that selects the account.
  g_selected_account = AddSession(login);
  window_->OnDebugWindowCreated();
  EXPECT_EQ(Box1()->text(), "http://s12.game.test/");
}

TEST_F(DebugToolWindowE2eTest, TestMenuOpensOneWindowAtATime) {
  InstallDebugWindow();
  AccountSession other;
  other.connection.account_key = "10007";
  other.connection.base_url = "http://s7.game.test/";
  const int32_t other_row = AddSession(other);
  AccountSession login;
  login.connection.account_key = "10003";
  login.connection.base_url = "http://s3.game.test/";
  g_selected_account = AddSession(login);
  {
    MainWindow main;
    // The menu opens the window through the hook InstallDebugWindow set. That hook is cleared at
    // the end of the test.
    main.OnTestMenu();
    DebugToolWindow* opened = CurrentDebugWindow();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->findChild<QLineEdit*>(Q(u"编辑框1"))->text(), "http://s3.game.test/");
    // Chosen again with another account selected: the same window, with that account's address.
    g_selected_account = other_row;
    main.OnTestMenu();
    EXPECT_EQ(CurrentDebugWindow(), opened);
    // Choosing the menu again does not add a second window under the main window.
    EXPECT_EQ(main.findChildren<QWidget*>(QStringLiteral("DebugToolWindow")).size(), 1);
    EXPECT_EQ(opened->findChild<QLineEdit*>(Q(u"编辑框1"))->text(), "http://s7.game.test/");
    opened->close();
    // Closing schedules the window's deletion. Running deferred deletes makes CurrentDebugWindow
    // report none.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(CurrentDebugWindow());
  }
  g_open_debug_window = nullptr;
}

TEST_F(DebugToolWindowE2eTest, GetAndPostGoDirectWithoutCookies) {
  HttpTestServer server;
  HttpTestServer proxy;
  for (const char* path : {"/get", "/post"}) {
    server.Handle("", path, [](const HttpTestRequest& r) {
      // Each reply echoes method and body and also sets a cookie, so the test can see whether the
      // window sends or stores cookies.
      return HttpTestResponse::Text(r.method + " " + r.body).With("Set-Cookie", "fresh=1; Path=/");
    });
  }
  Cookie sid;
  sid.domain = "127.0.0.1";
  sid.name = "sid";
  sid.value = "kept";
  ASSERT_TRUE(SystemCookieStore()->SetCookie(sid));
  // The store's cookie would go to this host with an ordinary request.
  RunHttpRequest(server.Url("/get"), "GET", "", "", 0, "", false, {});
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Header("Cookie").value_or(""), "sid=kept");
  server.ClearRequests();
  // Clears the cookie that the control's reply set, then restores only sid.
  SystemCookieStore()->Clear();
  ASSERT_TRUE(SystemCookieStore()->SetCookie(sid));
  // A proxy is configured that must see nothing, which shows the window connects directly.
  g_proxy.Set({"127.0.0.1:" + std::to_string(proxy.port()), "", ""});

  Box1()->setText(QString::fromStdString(server.Url("/get")));
  Box2()->setText(QStringLiteral("a=1&b=2"));
  Box3()->setPlainText(QStringLiteral("X-Debug: one\nX-Other: two"));
  window_->OnDebugGetButton();
  // GET sends no body, so box 2's text appears only with the POST.
  EXPECT_EQ(Shown(), "GET ");
  Box1()->setText(QString::fromStdString(server.Url("/post")));
  // Through the button, as the user clicks it: the request runs in a fiber.
  Child<QPushButton>(u"按钮2")->click();
  ASSERT_TRUE(WaitPumpingUntil([&] { return Shown() == "POST a=1&b=2"; }, kLongMs));

  const std::vector<HttpTestRequest> got = server.Requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].method, "GET");
  EXPECT_EQ(got[0].body, "");
  EXPECT_EQ(got[1].method, "POST");
  EXPECT_EQ(got[1].body, "a=1&b=2");
  for (const HttpTestRequest& r : got) {
    EXPECT_EQ(r.Header("X-Debug").value_or(""), "one") << r.method;
    EXPECT_EQ(r.Header("X-Other").value_or(""), "two") << r.method;
    EXPECT_FALSE(r.Header("Cookie")) << r.method;
  }
  EXPECT_TRUE(proxy.Requests().empty());
  const std::vector<Cookie> kept = SystemCookieStore()->AllCookies();
  // sid is the only cookie, so the fresh=1 cookie from the replies was never stored.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, "sid");
}

TEST_F(DebugToolWindowE2eTest, WindowClosedWhileARequestWaits) {
  HttpTestServer server;
  std::atomic<bool> asked{false};
  server.Handle("", "/slow", [&asked](const HttpTestRequest&) {
    asked = true;
    // The handler holds the answer for 300 ms, so the window is destroyed while the request is
    // still waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return HttpTestResponse::Text("late");
  });
  Box1()->setText(QString::fromStdString(server.Url("/slow")));
  Child<QPushButton>(u"按钮1")->click();
  // Waits until the server has the request before the window is destroyed.
  ASSERT_TRUE(WaitPumpingUntil([&asked] { return asked.load(); }, kLongMs));
  window_.reset();
  EXPECT_TRUE(WaitForFibers(kLongMs));
}

TEST_F(DebugToolWindowE2eTest, ResponseCharsets) {
  struct Case {
    const char16_t* charset;
    std::string body;
    const char16_t* shown;
  };
  const std::string utf8 = reinterpret_cast<const char*>(u8"中文 ok");
  // The -USC2 modes read the body as hex digits, four per character, in either letter case.
  // UNICODE takes raw two-byte units.
  const Case cases[] = {
      {u"UTF8", utf8, u"中文 ok"},
      {u"GBK", Gbk(u8"中文 ok"), u"中文 ok"},
      {u"UTF8-USC2", "4e2d6587", u"中文"},
      {u"GBK-USC2", "4E2D6587", u"中文"},
      {u"UNICODE", std::string("\x2d\x4e\x87\x65\x20\x00\x6f\x00\x6b\x00", 10), u"中文 ok"},
  };
  HttpTestServer server;
  std::string body;
  server.Handle("", "/body", [&body](const HttpTestRequest&) { return HttpTestResponse::Text(body); });
  Box1()->setText(QString::fromStdString(server.Url("/body")));
  auto* charset = Child<QComboBox>(u"组合框1");
  for (const Case& c : cases) {
    body = c.body;
    charset->setCurrentText(Q(c.charset));
    // setCurrentText only selects an existing item. A typo would leave the previous charset in
    // place.
    ASSERT_EQ(charset->currentText(), Q(c.charset));
    window_->OnDebugGetButton();
    EXPECT_EQ(Shown(), Q(c.shown)) << QString::fromUtf16(c.charset).toStdString();
  }
}

TEST_F(DebugToolWindowE2eTest, LongResponseIsCutWithALine) {
  std::string body;
  body.reserve(9u << 20);
  // Lines the box shows all of, up to the cut.
  while (body.size() < (9u << 20)) body += std::string(998, 'x') + "\r\n";
  HttpTestServer server;
  server.Handle("", "/big", [&body](const HttpTestRequest&) { return HttpTestResponse::Text(body); });
  Box1()->setText(QString::fromStdString(server.Url("/big")));
  window_->OnDebugGetButton();

  const std::string shown = window_->OutputText();
  const size_t limit = DebugToolWindow::kResponseLimit;
  ASSERT_GT(shown.size(), limit);
  // The output keeps exactly kResponseLimit bytes of the body, then CR LF and the cut line. The
  // box shows that CR LF as a single LF.
  EXPECT_EQ(shown.substr(0, limit), body.substr(0, limit));
  EXPECT_EQ(shown.substr(limit), "\r\n" + std::string(DebugToolWindow::kCutLine));
  EXPECT_TRUE(Shown().endsWith(QStringLiteral("x\n") + Q(u"（响应过长，已截断）")));

  // A body just at the limit is whole.
  body.resize(limit);
  window_->OnDebugGetButton();
  EXPECT_EQ(window_->OutputText(), body);
}

// A line without a place to wrap held the program for minutes while the box laid it out (one of
// 2 MB, as a script's encoded data comes): the box shows it in short lines; the buttons and an
// edit still work on the whole answer.
TEST_F(DebugToolWindowE2eTest, LongOneLineAnswerIsShownInShortLines) {
  std::string body;
  body.reserve(2u << 20);
  while (body.size() < (2u << 20)) body += "0123456789abcdef";
  HttpTestServer server;
  server.Handle("", "/line", [&body](const HttpTestRequest&) { return HttpTestResponse::Text(body); });
  window_->show();
  Box1()->setText(QString::fromStdString(server.Url("/line")));
  window_->OnDebugGetButton();
  QCoreApplication::processEvents();

  // OutputText holds the whole answer, while the box splits it into blocks of at most 4096
  // characters. Removing the inserted LFs gives back the body.
  EXPECT_EQ(window_->OutputText(), body);
  QTextDocument* shown = Box4()->document();
  EXPECT_GE(shown->blockCount(), 1000);
  int longest = 0;
  for (QTextBlock b = shown->begin(); b.isValid(); b = b.next())
    longest = std::max(longest, b.length() - 1);
  EXPECT_LE(longest, 4096);
  EXPECT_EQ(Shown().remove('\n'), QString::fromStdString(body));

  // Typed into: only the typed character is new.
  QTextCursor cursor(shown);
  // Typing at the start changes OutputText by that one character only. The split points are not
  // added as line breaks.
  cursor.insertText(QStringLiteral("Z"));
  EXPECT_EQ(window_->OutputText(), "Z" + body);
  // The split points are not line breaks of the answer, so deleting line breaks leaves the text
  // unchanged.
  window_->OnDebugDeleteLineBreaksButton();
  EXPECT_EQ(window_->OutputText(), "Z" + body);

  // A character of two UTF-16 units stays whole on the line it starts.
  const std::string emoji = "\x94\x39\xFC\x36";
  // The two-unit character starts at position 1023, so a split at 1024 would cut it. The first
  // block instead takes it whole, 1025 units, and the b's follow in later blocks.
  window_->ShowOutput(std::string(1023, 'a') + emoji + std::string(3000, 'b') + "\r\nc");
  for (QTextBlock b = shown->begin(); b.isValid(); b = b.next())
    EXPECT_FALSE(b.text().endsWith(QChar(0xD83D)));
  EXPECT_EQ(shown->begin().text(), QString(1023, 'a') + Q(u"\U0001F600"));
  EXPECT_EQ(shown->lastBlock().text(), "c");
}

// Many short lines cost time too: past the shown ones a line stands for the rest, which the
// buttons and an edit keep.
TEST_F(DebugToolWindowE2eTest, LinesPastTheShownOnesAreKept) {
  std::string text;
  for (int i = 0; i < DebugToolWindow::kShownLines + 20000; ++i)
    text += "line " + std::to_string(i) + "\r\n";
  window_->show();
  window_->ShowOutput(text);
  QCoreApplication::processEvents();
  QTextDocument* shown = Box4()->document();
  // The shown lines plus one block that stands for the remaining 20000 lines.
  EXPECT_EQ(shown->blockCount(), DebugToolWindow::kShownLines + 1);
  EXPECT_EQ(QStringToText(shown->lastBlock().text()), DebugToolWindow::kRestLine);
  EXPECT_EQ(window_->OutputText(), text);

  QTextCursor cursor(shown);
  cursor.insertText(QStringLiteral(">"));
  // An edit at the start keeps the hidden lines too.
  EXPECT_EQ(window_->OutputText(), ">" + text);
  window_->OnDebugDeleteLineBreaksButton();
  std::string joined = ">";
  // Deleting line breaks removes every CR LF, the hidden lines' as well.
  for (int i = 0; i < DebugToolWindow::kShownLines + 20000; ++i) joined += "line " + std::to_string(i);
  EXPECT_EQ(window_->OutputText(), joined);
}

// A GET or POST that gets no answer says so; an empty answer is an empty box.
TEST_F(DebugToolWindowE2eTest, RequestsWithoutAnAnswerSaySo) {
  std::string nobody;
  {
    // The server is built and destroyed at once, which leaves a URL whose port nothing listens on.
    HttpTestServer gone;
    nobody = gone.Url("/x");
  }
  HttpTestServer server;
  server.Handle("", "/empty", [](const HttpTestRequest&) { return HttpTestResponse::Text(""); });
  struct Case {
    const char* name;
    std::string url;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"empty address", "", u"发送失败\n地址为空"},
      {"blank address", "  ", u"发送失败\n地址为空"},
      {"nothing listens", nobody, u"发送失败\n无法连接服务器"},
      {"empty answer", server.Url("/empty"), u""},
  };
  for (const Case& c : cases) {
    for (bool post : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (post ? " POST" : " GET"));
      // "earlier" is written first, so even the empty answer must visibly replace it.
      window_->ShowOutput("earlier");
      Box1()->setText(QString::fromStdString(c.url));
      if (post)
        window_->OnDebugPostButton();
      else
        window_->OnDebugGetButton();
      EXPECT_EQ(Shown(), Q(c.shown));
    }
  }
  // Only the empty-answer case's GET and POST reached this server. Empty or blank addresses sent
  // nothing.
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(DebugToolWindowE2eTest, ValidRequestReachesTheGame) {
  GoOnline();
  // The argument text reads as JSON with single quotes: a backslash is typed twice.
  Request(QStringLiteral("Mod_Chat_Base"), QStringLiteral("chat_with_players"),
          Q(u"[1,'你好 x\\\\y','','']"));
  EXPECT_EQ(Shown(), Q(u"发送成功"));
  ASSERT_TRUE(server_->WaitForRequest("Mod_Chat_Base", "chat_with_players"));
  const std::vector<FakeRequest> got = server_->Requests();
  ASSERT_EQ(got.size(), 1u);
  // The single quotes arrive as double quotes, and the doubled backslash stays a JSON escape. The
  // values arrive in the program's GBK text.
  EXPECT_EQ(got[0].values, Gbk(u8"[1,\"你好 x\\\\y\",\"\",\"\"]"));
  EXPECT_EQ(got[0].error, "");
}

// A character GBK lacks goes out in its own form, not as "?": 😀 is 94 39 FC 36 in the text.
TEST_F(DebugToolWindowE2eTest, ACharacterGbkLacksReachesTheGameWhole) {
  GoOnline();
  Request(QStringLiteral("Mod_Chat_Base"), QStringLiteral("chat_with_players"),
          Q(u"[1,'\U0001F600','','']"));
  EXPECT_EQ(Shown(), Q(u"发送成功"));
  ASSERT_TRUE(server_->WaitForRequest("Mod_Chat_Base", "chat_with_players"));
  const std::vector<FakeRequest> got = server_->Requests();
  ASSERT_EQ(got.size(), 1u);
  // Compared as hex, so a mismatch prints the bytes.
  EXPECT_EQ(ToHex(got[0].values), ToHex("[1,\"\x94\x39\xFC\x36\",\"\",\"\"]"));
}

TEST_F(DebugToolWindowE2eTest, RequestsThatDoNotBuildSendNothing) {
  GoOnline();
  struct Case {
    const char* name;
    QString module;
    QString action;
    QString arguments;
    const char8_t* reason;
  };
  const QString chat = QStringLiteral("Mod_Chat_Base");
  const QString say = QStringLiteral("chat_with_players");
  const QString role = QStringLiteral("Mod_Role_Base");
  const QString roles = QStringLiteral("get_role_list");
  // Each refusal shows 发送失败 and the reason on two lines. Most reasons start with the action;
  // unknown requests and characters missing from GBK do not.
  const Case cases[] = {
      {"empty", chat, say, "", u8"chat_with_players：参数列表无法解析"},
      {"cut list", chat, say, "[1,", u8"chat_with_players：参数列表无法解析"},
      {"open quote", chat, say, "['a]", u8"chat_with_players：参数列表无法解析"},
      {"two values for one field", role, roles, "[1,2]", u8"get_role_list：1个字段却有2个参数"},
      {"text for a number", role, roles, "['x']",
       u8"get_role_list：IntUtil字段要数字，不是文本"},
      {"unknown module", QStringLiteral("Mod_Nothing_Base"), roles, "[1]",
       u8"协议表中没有此请求：Mod_Nothing_Base get_role_list"},
      {"unknown action", role, QStringLiteral("nothing"), "[1]",
       u8"协议表中没有此请求：Mod_Role_Base nothing"},
      {"70,000-byte text", chat, say, "[1,'" + QString(70000, 'a') + "','','']",
       u8"chat_with_players：文本长于65535字节"},
      {"10,000 nested brackets", role, roles, QString(10000, '[') + QString(10000, ']'),
       u8"get_role_list：参数列表无法解析"},
      {"unclosed brackets", role, roles, QString(10000, '['), u8"get_role_list：参数列表无法解析"},
      {"lone surrogate", chat, say, "[1,'" + QString(QChar(0xD800)) + "','','']",
       u8"参数列表含有GBK没有的字符"},
      {"zero character", chat, say, "[1,'a" + QString(QChar(0)) + "b','','']",
       u8"chat_with_players：参数列表无法解析"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request(c.module, c.action, c.arguments);
    const QStringList lines = Shown().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], Q(u"发送失败"));
    EXPECT_EQ(QStringToText(lines[1]), Gbk(c.reason));
  }
  // The link still works, and the valid request is the only one the server saw.
  Request(role, roles, QStringLiteral("[12345]"));
  EXPECT_EQ(Shown(), Q(u"发送成功"));
  ASSERT_TRUE(server_->WaitForRequest("Mod_Role_Base", "get_role_list"));
  ASSERT_EQ(server_->Requests().size(), 1u);
  EXPECT_EQ(server_->Requests()[0].values, "[12345]");
}

// A number its field cannot hold went out as another (1e400 as 0, -99999999999999 as
// -276447231) with "发送成功"; it is refused, and what fits goes out.
TEST_F(DebugToolWindowE2eTest, NumbersTheirFieldCannotHoldAreRefused) {
  GoOnline();
  struct Case {
    const char* module;
    const char* action;
    const char* arguments;
    const char8_t* reason;  // nullptr: sent
  };
  // Each width accepts its signed minimum up to its unsigned maximum; an Int field takes
  // -2147483648 to 4294967295.
  const char8_t* const kInt = u8"get_role_list：IntUtil字段只能放-2147483648到4294967295的整数";
  const char8_t* const kShort = u8"player_sell_item：ShortUtil字段只能放-32768到65535的整数";
  const char8_t* const kByte = u8"get_friend_list：ByteUtil字段只能放-128到255的整数";
  const char8_t* const kGroup = u8"sale_temp_fate：IntUtil字段只能放-2147483648到4294967295的整数";
  // 1.5 and 0.5 are refused even though they lie in range; 1e3 is accepted as a whole number.
  // Nested groups are checked element by element.
  const Case cases[] = {
      {"Mod_Role_Base", "get_role_list", "[1e400]", kInt},
      {"Mod_Role_Base", "get_role_list", "[-1e400]", kInt},
      {"Mod_Role_Base", "get_role_list", "[-99999999999999]", kInt},
      {"Mod_Role_Base", "get_role_list", "[4294967296]", kInt},
      {"Mod_Role_Base", "get_role_list", "[-2147483649]", kInt},
      {"Mod_Role_Base", "get_role_list", "[18446744073709551615]", kInt},
      {"Mod_Role_Base", "get_role_list", "[99999999999999999999999]", kInt},
      {"Mod_Role_Base", "get_role_list", "[1.5]", kInt},
      {"Mod_Role_Base", "get_role_list", "[-2147483648]", nullptr},
      {"Mod_Role_Base", "get_role_list", "[4294967295]", nullptr},
      {"Mod_Role_Base", "get_role_list", "[1e3]", nullptr},
      {"Mod_Item_Base", "player_sell_item", "[65536]", kShort},
      {"Mod_Item_Base", "player_sell_item", "[-32769]", kShort},
      {"Mod_Item_Base", "player_sell_item", "[65535]", nullptr},
      {"Mod_Item_Base", "player_sell_item", "[-32768]", nullptr},
      {"Mod_Friend_Base", "get_friend_list", "[256]", kByte},
      {"Mod_Friend_Base", "get_friend_list", "[-129]", kByte},
      {"Mod_Friend_Base", "get_friend_list", "[0.5]", kByte},
      {"Mod_Friend_Base", "get_friend_list", "[255]", nullptr},
      {"Mod_Friend_Base", "get_friend_list", "[-128]", nullptr},
      {"Mod_Fate_Base", "sale_temp_fate", "[[[1],[4294967296]]]", kGroup},
      {"Mod_Fate_Base", "sale_temp_fate", "[[[1],[2]]]", nullptr},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.arguments);
    Request(QString::fromLatin1(c.module), QString::fromLatin1(c.action),
            QString::fromLatin1(c.arguments));
    if (!c.reason) {
      EXPECT_EQ(Shown(), Q(u"发送成功"));
      ++sent;
      // Waits for the running count, so each accepted request reaches the server before the next
      // case runs.
      EXPECT_TRUE(server_->WaitForRequests(sent));
      continue;
    }
    const QStringList lines = Shown().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], Q(u"发送失败"));
    EXPECT_EQ(QStringToText(lines[1]), Gbk(c.reason));
  }
  // Only the numbers that fit went out, as typed.
  const std::vector<FakeRequest> got = server_->Requests();
  ASSERT_EQ(got.size(), sent);
  std::vector<std::string> values;
  for (const FakeRequest& r : got) values.push_back(r.values);
  // The server reads each value back at its field's width. 4294967295 and 65535 come back as -1,
  // -128 in the byte field as 128, and 1e3 as 1000.
  EXPECT_EQ(values, (std::vector<std::string>{"[-2147483648]", "[-1]", "[1000]", "[-1]",
                                              "[-32768]", "[255]", "[128]", "[[[1],[2]]]"}));
}

TEST_F(DebugToolWindowE2eTest, NoAccountOrNoGameHost) {
  Request(QStringLiteral("Mod_Role_Base"), QStringLiteral("get_role_list"),
          QStringLiteral("[1]"));
  // With nothing selected, the request is refused before any building.
  EXPECT_EQ(Shown(), Q(u"发送失败\n没有选中的帐号"));

  AccountSession login;
  login.connection.account_key = "10001";
  g_selected_account = AddSession(login);
  window_->OnDebugRequestButton();
  // The selected account has a key but no base address, which is a different refusal.
  EXPECT_EQ(Shown(), Q(u"发送失败\n帐号没有游戏服务器地址"));
}

TEST_F(DebugToolWindowE2eTest, DeleteLineBreaks) {
  // Line breaks as a response brought them: only CR LF pairs go.
  window_->ShowOutput("a\r\nb\nc\rd\r\n\r\ne\r\r\n");
  Child<QPushButton>(u"按钮6")->click();
  // Only CR LF pairs go: "\r\r\n" leaves one "\r", and the lone LF and CR stay. The box shows each
  // lone CR as a line break.
  EXPECT_EQ(window_->OutputText(), "ab\nc\rde\r");
  EXPECT_EQ(Shown(), "ab\nc\nde\n");

  // A response of several lines becomes one.
  HttpTestServer server;
  server.Handle("", "/lines", [](const HttpTestRequest&) {
    return HttpTestResponse::Text("<p>\r\n  one\r\n  two\r\n</p>\r\n");
  });
  Box1()->setText(QString::fromStdString(server.Url("/lines")));
  window_->OnDebugGetButton();
  // Four CR LF lines plus the empty block after the last one make five blocks.
  EXPECT_EQ(Box4()->blockCount(), 5);
  window_->OnDebugDeleteLineBreaksButton();
  EXPECT_EQ(Shown(), "<p>  one  two</p>");

  // Typed or edited text: each line break of the box counts as CR LF.
  Box4()->setPlainText(QStringLiteral("x\ny\nz"));
  window_->OnDebugDeleteLineBreaksButton();
  EXPECT_EQ(Shown(), "xyz");
}

TEST_F(DebugToolWindowE2eTest, DecodeButtonByMode) {
  struct Case {
    const char16_t* mode;
    const char16_t* text;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"UTF8", u"%E4%B8%AD%e6%96%87+%", u"中文+%"},
      {u"GBK", u"%D6%D0%d6%d0%00!", u"中中!"},
      {u"USC2", u"a\\u4e2d\\u6587b\\u005cu0041", u"a中文b\\u0041"},
  };
  auto* mode = Child<QComboBox>(u"组合框2");
  for (const Case& c : cases) {
    mode->setCurrentText(Q(c.mode));
    Box4()->setPlainText(Q(c.text));
    Child<QPushButton>(u"按钮3")->click();
    EXPECT_EQ(Shown(), Q(c.shown)) << QString::fromUtf16(c.mode).toStdString();
  }
}

}  // namespace
