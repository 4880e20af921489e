/*
 * Asks the configured web service for the latest version and for the advertisement lines. Each
 * request is a bounded HTTP POST whose decoded reply counts as empty when it failed or was cut.
 * CheckForUpdate and FetchAds run their request on the GUI thread, then check through a QPointer
 * and IsQuitting that the window and the program are still there before touching either.
 * StartFetchAdsThread copies what the request needs into an AdFetch and runs FetchAdsThread on a
 * detached thread, which hands the lines back by a queued call on the application object. Fetched
 * lines end in StoreAdLines, which writes g_ad_lines and restarts the scroll timer.
 */
#include "ui/service_client.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMetaObject>
#include <QTimer>

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "core/account_list.h"
#include "core/app_record.h"
#include "core/http_client.h"
#include "core/service_codec.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "ui/ad_ticker.h"
#include "ui/main_window.h"

std::vector<std::string> g_ad_lines;
int32_t g_ad_index = 0;

namespace {

// Index of the status-bar part that shows the current and the latest version.
constexpr int kVersionStatusPart = 5;

// The reply text of one request; empty when it failed, came back empty or was too long.
std::string AskService(const std::string& url, std::string_view action,
                       const std::vector<ServiceParam>& params, const ProxySetting& proxy) {
  const BoundedHttpResult result = RunBoundedHttpRequest(
      url, "POST", "", ServiceRequestBody(action, params), RequestProxy(proxy), kServiceReplyLimit);
  if (result.cut || result.body.empty()) return {};
  return DecodeServiceReply(result.body);
}

std::vector<std::string> RequestAdLines(const std::string& url, const std::string& ad_kind,
                                        const std::string& game_code, const ProxySetting& proxy) {
  return SplitAdLines(AskService(url, "getad", {{"k", ad_kind}, {"code", game_code}}, proxy));
}

// The GUI thread's half of a fetch: never an empty list, and the ticker scrolls again.
void StoreAdLines(MainWindow& window, std::vector<std::string> lines) {
  if (lines.empty()) lines = {kFallbackAdLine};
  g_ad_lines = std::move(lines);
  window.adScrollTimer()->start(kAdScrollTickMs);
}

}  // namespace

bool CheckForUpdate(MainWindow& window) {
  // The window may be destroyed while the request runs, so every later use of it checks the guard
  // first.
  QPointer<MainWindow> guard(&window);
  std::string reply_text;
  if (!g_app.service_url.empty()) {
    reply_text = AskService(g_app.service_url, "getver2", {{"code", g_app.game_code}},
                            g_proxy.Get());
  }
  // Runs even on empty text, so g_app.latest_version is overwritten with what ReadVersionReply
  // makes of a failed or skipped request.
  const VersionReply reply = ReadVersionReply(reply_text);
  g_app.latest_version = reply.latest;
  // Returning true lets the program go on when the window is gone or the program is quitting.
  if (!guard || IsQuitting()) return true;
  window.statusPart(kVersionStatusPart)
      ->setText(TextToQString("当前:v" + g_app.version + "  最新:v" + g_app.latest_version));
  if (!IsNewerVersion(g_app.latest_version, g_app.version)) return true;

  std::string text = "发现新版本v" + g_app.latest_version + "\r\n如需下载请到官网下载！";
  if (!g_app.download_url.empty()) text += "\r\n官网：" + g_app.download_url;
  window.setEnabled(false);
  MessageBox::Show(text, "新版提示", MessageIcon::kInformation, MessageButtons::kOk);
  if (guard) window.setEnabled(true);
  // An account that came online meanwhile keeps the program running.
  return reply.force <= 0 || !g_sessions.empty();
}

void FetchAds(MainWindow& window) {
  QPointer<MainWindow> guard(&window);
  // Stopped for the whole request and restarted only by StoreAdLines, so an early return while
  // quitting leaves the ticker stopped.
  window.adScrollTimer()->stop();
  std::vector<std::string> lines;
  if (!g_app.service_url.empty()) {
    lines = RequestAdLines(g_app.service_url, g_app.ad_kind, g_app.game_code, g_proxy.Get());
  }
  if (!guard || IsQuitting()) return;
  StoreAdLines(window, std::move(lines));
}

void StartFetchAdsThread(MainWindow& window) {
  if (g_app.service_url.empty()) {
    StoreAdLines(window, {});
    return;
  }
  // Copied by value, the window held as a QPointer, because the thread outlives this call and the
  // window.
  AdFetch fetch{g_app.service_url, g_app.ad_kind, g_app.game_code, g_proxy.Get(), &window};
  // Counted from before it starts until its last step, so the program's end waits until it
  // is out of libcurl and has posted its lines.
  auto counted = std::make_unique<CountedHttpWorker>();
  // When std::thread cannot start a thread it throws std::system_error; the fallback line is then
  // stored so the ticker still starts.
  try {
    std::thread([fetch = std::move(fetch), counted = std::move(counted)]() mutable {
      FetchAdsThread(std::move(fetch));
    }).detach();
  } catch (const std::system_error&) {
    StoreAdLines(window, {});
  }
}

void FetchAdsThread(AdFetch fetch) {
  std::vector<std::string> lines =
      RequestAdLines(fetch.service_url, fetch.ad_kind, fetch.game_code, fetch.proxy);
  QCoreApplication* app = QCoreApplication::instance();
  // With no application object or a quit under way the fetched lines are dropped.
  if (!app || IsQuitting()) return;
  QMetaObject::invokeMethod(
      app,
      [window = std::move(fetch.window), lines = std::move(lines)] {
        if (IsQuitting() || !window) return;
        StoreAdLines(*window, lines);
      },
      Qt::QueuedConnection);
}
