#include "platform/wait_pumping.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {
WaitClock* g_wait_clock = nullptr;
std::atomic<bool> g_quitting{false};

// Slices keep a wait responsive to done() and to the quitting flag without busy-looping.
constexpr int kSliceMs = 10;
}  // namespace

void SetWaitClock(WaitClock* clock) { g_wait_clock = clock; }

int64_t WaitNowMs() {
  if (g_wait_clock) return g_wait_clock->NowMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetQuitting(bool quitting) { g_quitting = quitting; }
bool IsQuitting() { return g_quitting; }

bool WaitPumpingUntil(const std::function<bool()>& done, int timeout_ms) {
  const int64_t deadline = WaitNowMs() + timeout_ms;
  // Even a wait of 0 serves the events that are pending once: callers use it to let them run.
  bool first_pass = true;
  while (true) {
    if (IsQuitting()) return false;
    if (done && done()) return true;
    int64_t left = deadline - WaitNowMs();
    if (left <= 0 && !first_pass) return false;
    first_pass = false;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::clamp<int64_t>(left, 0, kSliceMs)), &loop,
                       &QEventLoop::quit);
    loop.exec();
  }
}

bool WaitPumping(int milliseconds) {
  WaitPumpingUntil(nullptr, milliseconds);
  return !IsQuitting();
}
