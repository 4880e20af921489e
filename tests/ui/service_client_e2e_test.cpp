// The maker's web service on a loopback stand-in that reads the requests its own way: the
// update check, the advertisement fetch at start-up and later, and what the program makes of
// bad replies.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/program_globals.h"
#include "core/account_list.h"
#include "core/app_record.h"
#include "core/app_settings.h"
#include "core/http_client.h"
#include "platform/cookie_store.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "platform/run_directory.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/http_test_server.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "ui/ad_ticker.h"
#include "ui/main_window.h"
#include "ui/service_client.h"
#include "ui/start_up.h"
#include "ui/widget_message_box.h"

namespace {

// The download address the update box is expected to name: the settings' download site followed by
// the page and the code sent in every request.
constexpr char kDownloadPage[] = "http://soft.example/login_goto.php?soft=Vuze";

// One request as the service reads it: the form's action and the parameter list, decoded with
// Qt's base64 and a reader of the array text of its own.
struct ServiceCall {
  std::string action;
  std::map<std::string, std::string> params;
  // True only when the content decoded from base64 and read as array text.
  bool readable = false;
};

// a:<n>:{s:<len>:"<bytes>";...}: the texts in order, nullopt when the text is not of that form.
std::optional<std::vector<std::string>> ReadArrayText(const std::string& text) {
  size_t at = 0;
  // Reads the digits from at up to the next end character and moves at past it; no digits or any
  // other character gives nullopt. For "a:2:{", reading up to ':' gives 2.
  auto number = [&](char end) -> std::optional<size_t> {
    const size_t stop = text.find(end, at);
    if (stop == std::string::npos || stop == at) return std::nullopt;
    const std::string digits = text.substr(at, stop - at);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    at = stop + 1;
    return std::stoul(digits);
  };
  if (text.compare(0, 2, "a:") != 0) return std::nullopt;
  at = 2;
  const std::optional<size_t> count = number(':');
  if (!count || text.compare(at, 1, "{") != 0) return std::nullopt;
  ++at;
  std::vector<std::string> texts;
  // Every entry is a key text followed by a value text, so a count of 2 means four texts.
  for (size_t i = 0; i < 2 * *count; ++i) {
    if (text.compare(at, 2, "s:") != 0) return std::nullopt;
    at += 2;
    const std::optional<size_t> length = number(':');
    // The length check makes sure the text and its closing "; fit before substr; s:4:"code"; gives
    // "code" and moves at past the closing ";.
    if (!length || text.compare(at, 1, "\"") != 0 || at + 1 + *length + 2 > text.size()) {
      return std::nullopt;
    }
    texts.push_back(text.substr(at + 1, *length));
    at += 1 + *length;
    if (text.compare(at, 2, "\";") != 0) return std::nullopt;
    at += 2;
  }
  // Nothing but the closing brace may follow the last entry.
  if (text.substr(at) != "}") return std::nullopt;
  return texts;
}

// Splits the body on '&' into fields, skips fields without '=', lets a later duplicate key replace
// an earlier one and does no percent-decoding.
ServiceCall ReadCall(const std::string& body) {
  ServiceCall call;
  std::map<std::string, std::string> form;
  size_t start = 0;
  // The <= lets a trailing empty field be seen too; the loop ends when start passes the end by
  // one.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string field = body.substr(start, end - start);
    const size_t equals = field.find('=');
    if (equals != std::string::npos) form[field.substr(0, equals)] = field.substr(equals + 1);
    start = end + 1;
  }
  call.action = form["action"];
  // With AbortOnBase64DecodingErrors bad base64 decodes to nothing, the array text then fails to
  // read and readable stays false.
  const QByteArray content = QByteArray::fromBase64(
      QByteArray::fromStdString(form["content"]), QByteArray::AbortOnBase64DecodingErrors);
  const std::optional<std::vector<std::string>> texts = ReadArrayText(content.toStdString());
  if (!texts) return call;
  // Pairs the texts into key and value.
  for (size_t i = 0; i + 1 < texts->size(); i += 2) call.params[(*texts)[i]] = (*texts)[i + 1];
  call.readable = true;
  return call;
}

std::string Base64(const std::string& bytes) {
  return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

// The reply body for a UTF-8 text, as the service sends it.
std::string Reply(std::u8string_view utf8) {
  return Base64(std::string(utf8.begin(), utf8.end()));
}

// Runs in a fresh current directory with fresh globals and an empty cookie store. The handler
// answers getver2 with version_answer_ and getad with ad_answer_, any other action with a default
// response, and every answer sets the cookie svc so tests can check it is not kept.
class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() : old_current_(QDir::currentPath()) {
    QDir::setCurrent(current_.path());
    InitGlobals();
    SystemCookieStore()->Clear();
    server_.Handle("", "/api.php", [this](const HttpTestRequest& r) {
      const ServiceCall call = ReadCall(r.body);
      HttpTestResponse answer;
      if (call.action == "getver2") answer = version_answer_;
      if (call.action == "getad") {
        // A held ad fetch waits up to 20 s for ReleaseAds or the destructor.
        if (ads_held_) ads_released_.wait_for(std::chrono::seconds(20));
        answer = ad_answer_;
      }
      return answer.With("Set-Cookie", "svc=1; Path=/");
    });
  }
  ~ServiceTest() override {
    // Nothing of ours may outlive the test: a held fetch is let go, then every worker ends.
    if (ads_held_) release_ads_.set_value();
    // Workers are ended while quitting is set, and quitting is cleared again so the next test
    // starts normally.
    SetQuitting(true);
    EndHttpWorkers(10000);
    SetQuitting(false);
    MessageBox::SetPresenter(nullptr);
    g_start_up_windows = StartUpWindows();
    ReleaseAllSessions();
    SystemCookieStore()->Clear();
    FreeGlobals();
    QDir::setCurrent(old_current_);
  }

  // The settings file; `service` false leaves out the service address.
  void WriteSettings(bool service = true, bool download_site = true) {
    // The file is written as GBK with CR LF line ends, and written atomically into the run
    // directory.
    std::string ini = Gbk(u8"[服务]\r\n");
    if (service) ini += Gbk(u8"服务地址=") + server_.Url("/api.php") + "\r\n";
    if (download_site) ini += Gbk(u8"下载站点=http://soft.example/\r\n");
    ini += Gbk(u8"广告类别=vz\r\n");
    ASSERT_TRUE(WriteFileAtomically(RunDirPath({"Velmora.ini"}), ini));
  }
  // What FillAppRecord and OnMainWindowCreated would leave for a direct call.
  void FillRecord() {
    FillAppRecord();
    g_app.version = kVersionText;
  }
  void HoldAds() { ads_held_ = true; }
  // The promise can be set only once; clearing the flag keeps the destructor from setting it a
  // second time.
  void ReleaseAds() { release_ads_.set_value(); ads_held_ = false; }

  std::vector<ServiceCall> Calls() const {
    std::vector<ServiceCall> calls;
    for (const HttpTestRequest& r : server_.Requests()) calls.push_back(ReadCall(r.body));
    return calls;
  }
  // Part 5 of the status bar holds the version text.
  QString VersionStatus() const { return window_.statusPart(5)->text(); }
  static QString Status(std::u8string_view latest) {
    return TextToQString(Gbk(u8"当前:v1.11 build 1202  最新:v") + Gbk(latest));
  }

  ScopedRunDirectory run_dir_;
  QTemporaryDir current_;
  QString old_current_;
  HttpTestServer server_;
  // By default the service names version 1.11 build 1230 with the [1] flag, and two ad lines split
  // by <br>.
  HttpTestResponse version_answer_ = HttpTestResponse::Text(Reply(u8"1.11 build 1230[1]"));
  HttpTestResponse ad_answer_ =
      HttpTestResponse::Text(Reply(u8"<a href=\"http://ads.example/\">仙境</a><br>第二条"));
  std::atomic<bool> ads_held_{false};
  std::promise<void> release_ads_;
  // Shared, so each held getad call can wait on the same release.
  std::shared_future<void> ads_released_ = release_ads_.get_future().share();
  // Declared last, so it is the first member destroyed, though only after the destructor body has
  // run.
  MainWindow window_;
};

// A cookie for the server's host sits in the store to check that the service requests do not carry
// it.
TEST_F(ServiceTest, StartUpGoesOnWhileTheAdsAreOnTheirWay) {
  WriteSettings();
  Cookie cookie;
  cookie.domain = "127.0.0.1";
  cookie.name = "sid";
  cookie.value = "abc";
  ASSERT_TRUE(SystemCookieStore()->SetCookie(cookie));
  // With the ads held, the about window is reached with no ad lines yet and the scroll timer not
  // started: start-up does not wait for the ads.
  HoldAds();
  RecordingMessageBoxes boxes;
  int about_calls = 0;
  size_t lines_at_about = 99;
  g_start_up_windows.about = [&](MainWindow&) {
    ++about_calls;
    lines_at_about = g_ad_lines.size();
  };
  window_.show();
  OnMainWindowCreated(window_);

  EXPECT_EQ(about_calls, 1);
  EXPECT_EQ(lines_at_about, 0u);
  EXPECT_TRUE(boxes.shown.empty());
  // The [1] flag is not part of the stored version; as the same-number case below shows, a newer
  // build alone shows no box.
  EXPECT_EQ(g_app.latest_version, "1.11 build 1230");
  EXPECT_EQ(VersionStatus(), Status(u8"1.11 build 1230"));
  EXPECT_FALSE(window_.adScrollTimer()->isActive());

  ReleaseAds();
  ASSERT_TRUE(WaitPumpingUntil([] { return !g_ad_lines.empty(); }, 20000));
  EXPECT_EQ(g_ad_lines, (std::vector<std::string>{
                            Gbk(u8"<a href=\"http://ads.example/\">仙境</a>"), Gbk(u8"第二条")}));
  EXPECT_TRUE(window_.adScrollTimer()->isActive());
  // Once the ads arrive the scroll timer runs at 10 ms; after 13 ticks the ticker shows the first
  // line's link as its plain text.
  EXPECT_EQ(window_.adScrollTimer()->interval(), 10);
  for (int i = 0; i < 13; ++i) window_.OnAdScrollTimer();
  EXPECT_EQ(window_.adTicker()->document()->toPlainText(), QStringLiteral(u"仙境"));

  // Exactly the two requests, as forms, without the store's cookie; the service's is not kept.
  ASSERT_TRUE(WaitPumpingUntil([] { return HttpWorkersRunning() == 0; }, 10000));
  const std::vector<HttpTestRequest> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  std::map<std::string, std::map<std::string, std::string>> params;
  for (const HttpTestRequest& r : requests) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api.php");
    EXPECT_EQ(r.Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
    EXPECT_FALSE(r.Header("Cookie")) << r.body;
    const ServiceCall call = ReadCall(r.body);
    EXPECT_TRUE(call.readable) << r.body;
    params[call.action] = call.params;
  }
  EXPECT_EQ(params["getver2"], (std::map<std::string, std::string>{{"code", "Vuze"}}));
  EXPECT_EQ(params["getad"], (std::map<std::string, std::string>{{"k", "vz"}, {"code", "Vuze"}}));
  EXPECT_EQ(GetSystemCookie(server_.Url("/"), "svc"), "");
}

// Each case runs twice, through FetchAds on the GUI thread and through StartFetchAdsThread. A
// trailing <br> drops the empty last line, and nothing at port 1 answers. 800 KiB of raw bytes is
// about 1092267 bytes of base64, over the 1048576 of 1 MiB.
TEST_F(ServiceTest, UnusableAdRepliesGiveTheFallbackLine) {
  WriteSettings();
  FillRecord();
  const std::string good = Reply(u8"仙境<br>");
  const struct {
    const char* name;
    HttpTestResponse answer;
    std::string url;  // empty: the fake service
    std::vector<std::string> lines;
  } cases[] = {
      {"a good reply", HttpTestResponse::Text(good), "", {Gbk(u8"仙境")}},
      {"empty", HttpTestResponse::Text(""), "", {kFallbackAdLine}},
      {"nobody listening", HttpTestResponse::Text(good), "http://127.0.0.1:1/api.php",
       {kFallbackAdLine}},
      {"over 1 MiB", HttpTestResponse::Text(Base64(std::string(800 * 1024, 'a'))), "",
       {kFallbackAdLine}},
      {"a CR LF after the base64", HttpTestResponse::Text(good + "\r\n"), "", {kFallbackAdLine}},
  };
  for (const auto& c : cases) {
    ad_answer_ = c.answer;
    g_app.service_url = c.url.empty() ? server_.Url("/api.php") : c.url;
    // The refresh on the GUI thread, and the start-up thread.
    g_ad_lines = {"old"};
    FetchAds(window_);
    EXPECT_EQ(g_ad_lines, c.lines) << c.name;
    EXPECT_EQ(window_.adScrollTimer()->interval(), 10) << c.name;
    // Lines and timer are reset so that the thread's result and its arming are seen afresh.
    g_ad_lines.clear();
    window_.adScrollTimer()->stop();
    StartFetchAdsThread(window_);
    ASSERT_TRUE(WaitPumpingUntil([] { return !g_ad_lines.empty(); }, 20000)) << c.name;
    EXPECT_EQ(g_ad_lines, c.lines) << c.name;
    EXPECT_TRUE(window_.adScrollTimer()->isActive()) << c.name;
  }
}

// [1] forces the update unless an account is online; [0] and a leading v are accepted, and a text
// too short, followed by CR LF or empty leaves the version unknown.
TEST_F(ServiceTest, UpdateCheckTellsOfANewerVersion) {
  const std::string with_page = Gbk(u8"发现新版本v1.12 build 1230\r\n如需下载请到官网下载！\r\n官网：") +
                                kDownloadPage;
  const std::string without_page = Gbk(u8"发现新版本v1.12 build 1230\r\n如需下载请到官网下载！");
  const struct {
    const char* name;
    std::string reply;
    bool download_site;
    bool account_online;
    std::u8string_view latest;
    std::optional<std::string> box;
    bool go_on;
  } cases[] = {
      {"forced", Reply(u8"1.12 build 1230[1]"), true, false, u8"1.12 build 1230", with_page,
       false},
      {"with a v, not forced", Reply(u8"v1.12 build 1230[0]"), true, false, u8"1.12 build 1230",
       with_page, true},
      {"no download site", Reply(u8"1.12 build 1230[1]"), false, false, u8"1.12 build 1230",
       without_page, false},
      {"an account online", Reply(u8"1.12 build 1230[1]"), true, true, u8"1.12 build 1230",
       with_page, true},
      {"same number", Reply(u8"1.11 build 1230[1]"), true, false, u8"1.11 build 1230",
       std::nullopt, true},
      {"too short", Reply(u8"1.2[1]"), true, false, u8"未知", std::nullopt, true},
      {"a CR LF after the base64", Reply(u8"1.12 build 1230[1]") + "\r\n", true, false, u8"未知",
       std::nullopt, true},
      {"empty", "", true, false, u8"未知", std::nullopt, true},
  };
  for (const auto& c : cases) {
    WriteSettings(true, c.download_site);
    FillRecord();
    // Sessions are released each time, so only the online case has an account.
    ReleaseAllSessions();
    if (c.account_online) {
      AccountSession s;
      s.connection.account_key = "10001";
      AddSession(s);
    }
    version_answer_ = HttpTestResponse::Text(c.reply);
    std::vector<MessageRequest> shown;
    bool enabled_during_box = true;
    // Records each box and whether the main window was enabled while it showed.
    MessageBox::SetPresenter([&](const MessageRequest& r) {
      shown.push_back(r);
      enabled_during_box = window_.isEnabled();
      return MessageAnswer::kOk;
    });
    EXPECT_EQ(CheckForUpdate(window_), c.go_on) << c.name;
    EXPECT_EQ(g_app.latest_version, Gbk(c.latest)) << c.name;
    EXPECT_EQ(VersionStatus(), Status(c.latest)) << c.name;
    EXPECT_TRUE(window_.isEnabled()) << c.name;
    if (!c.box) {
      EXPECT_TRUE(shown.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << c.name;
    EXPECT_EQ(shown[0].text, *c.box) << c.name;
    EXPECT_EQ(shown[0].title, Gbk(u8"新版提示")) << c.name;
    EXPECT_EQ(shown[0].icon, MessageIcon::kInformation) << c.name;
    EXPECT_EQ(shown[0].buttons, MessageButtons::kOk) << c.name;
    EXPECT_FALSE(enabled_during_box) << c.name;
  }
}

// A version text that names an address is shown as text, and the box can still be answered
// while the main window is disabled.
TEST_F(ServiceTest, TheServicesTextsAreShownAsPlainText) {
  WriteSettings();
  FillRecord();
  const std::string latest = "9 http://127.1:" + std::to_string(server_.port());
  ASSERT_LE(latest.size(), 20u);
  version_answer_ = HttpTestResponse::Text(Base64(latest + "[0]"));
  // Real widget boxes here, so the box's owner, text format and enabled state can be read.
  InstallWidgetMessageBoxes();
  // The box's owner is the active window: the main window, disabled while the box is open.
  window_.show();
  QApplication::setActiveWindow(&window_);
  struct {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    bool box_enabled = false;
    bool window_enabled = true;
    QWidget* owner = nullptr;
  } seen;
  // CheckForUpdate blocks in the modal box, so a timer polls every 20 ms for it, records what it
  // shows and clicks OK.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answer.stop();
    seen.text = box->text();
    seen.format = box->textFormat();
    seen.box_enabled = box->isEnabled();
    seen.window_enabled = window_.isEnabled();
    seen.owner = box->parentWidget();
    box->button(QMessageBox::Ok)->click();
  });
  answer.start(20);
  EXPECT_TRUE(CheckForUpdate(window_));
  EXPECT_EQ(seen.text, TextToQString(Gbk(u8"发现新版本v") + latest +
                                     Gbk(u8"\r\n如需下载请到官网下载！\r\n官网：") + kDownloadPage));
  EXPECT_EQ(seen.format, Qt::PlainText);
  EXPECT_EQ(seen.owner, &window_);
  EXPECT_TRUE(seen.box_enabled);
  EXPECT_FALSE(seen.window_enabled);
  EXPECT_EQ(window_.statusPart(5)->textFormat(), Qt::PlainText);
  EXPECT_EQ(VersionStatus(), TextToQString(Gbk(u8"当前:v1.11 build 1202  最新:v") + latest));
  WaitPumping(200);
  // Only the version request was made: the address in the text was not fetched.
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// Without a service address the program sends no request and starts no worker, shows the fallback
// ad line and an unknown version, and still reaches the about window.
TEST_F(ServiceTest, WithoutAServiceAddressNobodyIsAsked) {
  WriteSettings(false);
  RecordingMessageBoxes boxes;
  int about_calls = 0;
  g_start_up_windows.about = [&](MainWindow&) { ++about_calls; };
  OnMainWindowCreated(window_);
  EXPECT_EQ(HttpWorkersRunning(), 0);
  EXPECT_EQ(about_calls, 1);
  EXPECT_EQ(g_ad_lines, std::vector<std::string>{kFallbackAdLine});
  EXPECT_TRUE(window_.adScrollTimer()->isActive());
  EXPECT_EQ(window_.adScrollTimer()->interval(), 10);
  EXPECT_EQ(g_app.latest_version, Gbk(u8"未知"));
  EXPECT_EQ(VersionStatus(), Status(u8"未知"));
  EXPECT_TRUE(boxes.shown.empty());
  WaitPumping(100);
  EXPECT_TRUE(server_.Requests().empty());
}

// As the program runs start-up: in the event loop, ended by the forced update or going on.
TEST_F(ServiceTest, AForcedUpdateEndsTheProgramBeforeTheAboutWindow) {
  WriteSettings();
  const struct {
    const char* reply;
    int about_calls;
  } cases[] = {{"1.12 build 1230[1]", 0}, {"1.12 build 1230[0]", 1}};
  for (const auto& c : cases) {
    version_answer_ = HttpTestResponse::Text(Base64(c.reply));
    RecordingMessageBoxes boxes;
    int about_calls = 0;
    g_start_up_windows.about = [&](MainWindow&) {
      ++about_calls;
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    };
    QTimer::singleShot(0, &window_, [this] { OnMainWindowCreated(window_); });
    // After 20 s the guard exits with 1, so a hang fails the test instead of blocking it.
    QTimer hang_guard;
    hang_guard.setSingleShot(true);
    QObject::connect(&hang_guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hang_guard.start(20000);
    EXPECT_EQ(QApplication::exec(), 0) << c.reply;
    EXPECT_EQ(about_calls, c.about_calls) << c.reply;
    EXPECT_EQ(boxes.shown.size(), 1u) << c.reply;
    EXPECT_TRUE(EndHttpWorkers(10000)) << c.reply;
    // Quitting is cleared so the next case starts afresh.
    SetQuitting(false);
  }
}

TEST_F(ServiceTest, QuittingWithTheAdsStalledEndsAtOnce) {
  WriteSettings();
  // The ad request never gets an answer, so its worker is still running when the program ends.
  ad_answer_ = HttpTestResponse::Stall();
  g_start_up_windows.about = [](MainWindow&) {};
  OnMainWindowCreated(window_);
  EXPECT_GE(HttpWorkersRunning(), 1);
  EndProgram();
  EXPECT_TRUE(EndHttpWorkers(5000));
  // A hand-over that might still be queued does nothing now.
  QCoreApplication::processEvents();
  // A hand-over that was still queued does not store ad lines.
  EXPECT_TRUE(g_ad_lines.empty());
  SetQuitting(false);
}

}  // namespace
