#pragma once
// The maker's web service at g_app.service_url: the update check and the advertisement fetch.
// With no service address set, which is the default, neither of them talks to anyone. Nothing
// the service answers makes the program open, download or run anything: its texts are shown as
// plain text, and the only address the update message names is the configured download page.

#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/proxy_setting.h"

class MainWindow;

// Advertisement lines fetched from the maker's service, and the one the ticker shows (1-based,
// 0 before the first). Read and written on the GUI thread only.
extern std::vector<std::string> g_ad_lines;
extern int32_t g_ad_index;

// The line the ticker shows when the service gives none.
inline constexpr char kFallbackAdLine[] = "欢迎使用Velmora大话神仙多帐号辅助";
// A reply longer than this counts as a failed request.
inline constexpr size_t kServiceReplyLimit = 1024 * 1024;

// Asks the service for the latest version, stores it in g_app.latest_version and shows both
// versions in the status bar; tells of a newer version in a message box, with the main window
// disabled while it is open. False when the service demands the newer version and no account
// is online yet: the program must end.
bool CheckForUpdate(MainWindow& window);

// The two-hourly refresh on the GUI thread: the ticker stands still during the request, then
// the new lines (or the fallback line) replace the old ones and the ticker scrolls on.
void FetchAds(MainWindow& window);

// What the start-up fetch works with, copied before its thread starts.
struct AdFetch {
  std::string service_url;
  std::string ad_kind;
  std::string game_code;
  ProxySetting proxy;
  QPointer<MainWindow> window;
};

// The start-up fetch. With a service address it runs FetchAdsThread on a detached thread and
// returns at once; without one the fallback line is stored and the ticker started right away.
void StartFetchAdsThread(MainWindow& window);

// The body of that thread: the request and its decoding; the lines reach the GUI thread in a
// queued call that does nothing once the program quits or the window is gone. The thread counts
// among the HTTP workers, so the program's end waits for it.
void FetchAdsThread(AdFetch fetch);
