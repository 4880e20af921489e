#include "platform/wait_pumping.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {
WaitClock* g_wait_clock = nullptr;
std::atomic<bool> g_quitting{false};

// done() is looked at after every batch of events, so a wait ends as soon as an event made it
// true; the slice only bounds how late a change made without an event on this thread is seen.
// Every wake-up costs a look at every socket of every account, so slices are long.
constexpr int kSliceMs = 100;
// A test clock moves only when it is read: slices of it are short and done() is looked at once
// per slice.
constexpr int kTestClockSliceMs = 10;
}  // namespace

void SetWaitClock(WaitClock* clock) { g_wait_clock = clock; }

int64_t WaitNowMs() {
  if (g_wait_clock) return g_wait_clock->NowMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetQuitting(bool quitting) {
  g_quitting = quitting;
  WakeWaits();
}
bool IsQuitting() { return g_quitting; }

void WakeWaits() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QAbstractEventDispatcher* dispatcher = app->thread()->eventDispatcher())
    dispatcher->wakeUp();
}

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
    const bool test_clock = g_wait_clock != nullptr;
    QEventLoop loop;
    QTimer::singleShot(
        static_cast<int>(std::clamp<int64_t>(left, 0, test_clock ? kTestClockSliceMs : kSliceMs)),
        &loop, &QEventLoop::quit);
    // The dispatcher is about to sleep: the events so far are handled. This also runs while a
    // wait nested in this one sleeps; quitting then interrupts that wait's sleep once, so the
    // check goes away after it fired.
    QMetaObject::Connection check;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!test_clock && dispatcher) {
      check = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop,
                               [&loop, &done, &check] {
                                 if (!IsQuitting() && !(done && done())) return;
                                 QObject::disconnect(check);
                                 loop.quit();
                               });
    }
    loop.exec();
    QObject::disconnect(check);
  }
}

bool WaitPumping(int milliseconds) {
  WaitPumpingUntil(nullptr, milliseconds);
  return !IsQuitting();
}
