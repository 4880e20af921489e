// The main window with many accounts: 1,000 paused rows counting their start countdown down
// under the one-second timer while the window is shown (offscreen). Reports the milliseconds
// one tick takes, with the repaint it causes.
//
//   bench-window [--accounts 1000] [--ticks 100]
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "ui/main_window.h"

namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  int accounts = 1000;
  int ticks = 100;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--accounts") == 0) accounts = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--ticks") == 0) ticks = std::atoi(argv[i + 1]);
  }
  ticks = std::clamp(ticks, 1, 179);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  MainWindow window;
  window.show();
  for (int i = 0; i < accounts; ++i) {
    AccountSession s;
    s.connection.account_key = std::to_string(100000 + i);
    AddSession(s);
  }
  QApplication::processEvents();

  std::vector<double> times;
  for (int t = 0; t < ticks; ++t) {
    const double start = NowMs();
    OnSecondTimer();
    QApplication::processEvents();
    times.push_back(NowMs() - start);
  }
  std::sort(times.begin(), times.end());
  std::printf("%d paused rows, %d ticks: median %.2f ms, max %.2f ms per tick\n", accounts, ticks,
              times[times.size() / 2], times.back());
  ReleaseAllSessions();
  return 0;
}
