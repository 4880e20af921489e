#include "platform/wait_pumping.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <vector>

#include "platform/fiber.h"

namespace {
WaitClock* g_wait_clock = nullptr;
std::atomic<bool> g_quitting{false};
int g_waits_outside_fibers = 0;

// done() is looked at after every batch of events, so a wait ends as soon as an event made it
// true; the slice only bounds how late a change made without an event on this thread is seen.
// Every wake-up costs a look at every socket of every account, so slices are long.
constexpr int kSliceMs = 100;
// A test clock moves only when it is read: slices of it are short and done() is looked at once
// per slice.
constexpr int kTestClockSliceMs = 10;
// The deadline timer's period under a test clock, which moves only when read.
constexpr int kTestClockDeadlineMs = 1;

// A fiber suspended in WaitPumpingUntil.
struct FiberWait {
  Fiber* fiber = nullptr;
  const std::function<bool()>* done = nullptr;
  int64_t deadline = 0;
};

// The suspended waits. Each is looked at after every batch of events (the dispatcher's
// aboutToBlock), when WakeWaits was called, and when its deadline comes; the fibers whose wait
// is over are queued to resume.
class FiberWaits {
 public:
  void Add(FiberWait* wait) {
    Hook();
    waits_.push_back(wait);
    ArmDeadline();
  }

  void Remove(FiberWait* wait) {
    auto it = std::find(waits_.begin(), waits_.end(), wait);
    if (it != waits_.end()) waits_.erase(it);
    if (waits_.empty() && timer_) timer_->stop();
  }

  void Check() {
    if (waits_.empty()) return;
    const bool quitting = g_quitting;
    const int64_t now = WaitNowMs();
    // A copy: done() may be anything, also a wait that comes or goes.
    const std::vector<FiberWait*> waits = waits_;
    for (FiberWait* wait : waits) {
      if (std::find(waits_.begin(), waits_.end(), wait) == waits_.end()) continue;
      if (quitting || now >= wait->deadline || (*wait->done && (*wait->done)()))
        ResumeSoon(wait->fiber);
    }
    ArmDeadline();
  }

 private:
  void Hook() {
    if (hooked_) return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return;
    hooked_ = true;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                     [this] { Check(); });
    timer_ = new QTimer(dispatcher);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Check(); });
  }

  // One timer, for the nearest deadline.
  void ArmDeadline() {
    if (!timer_) return;
    if (waits_.empty()) {
      timer_->stop();
      return;
    }
    int64_t nearest = INT64_MAX;
    for (const FiberWait* wait : waits_) nearest = std::min(nearest, wait->deadline);
    int64_t in_ms = 0;
    if (g_wait_clock) {
      in_ms = kTestClockDeadlineMs;
    } else {
      in_ms = std::clamp<int64_t>(nearest - WaitNowMs(), 0, INT_MAX);
    }
    if (timer_->isActive() && armed_for_ == nearest && !g_wait_clock) return;
    armed_for_ = nearest;
    timer_->start(static_cast<int>(in_ms));
  }

  std::vector<FiberWait*> waits_;
  bool hooked_ = false;
  QTimer* timer_ = nullptr;
  int64_t armed_for_ = 0;
};

FiberWaits& SuspendedWaits() {
  static FiberWaits waits;
  return waits;
}

bool WaitInFiber(const std::function<bool()>& done, int timeout_ms) {
  FiberWait wait;
  wait.fiber = CurrentFiber();
  wait.done = &done;
  wait.deadline = WaitNowMs() + timeout_ms;
  SuspendedWaits().Add(&wait);
  // Even a wait of 0 lets the events pending now run once.
  if (timeout_ms <= 0) ResumeSoon(wait.fiber);
  bool result = false;
  while (true) {
    SuspendFiber();
    if (IsQuitting()) break;
    if (done && done()) {
      result = true;
      break;
    }
    if (WaitNowMs() >= wait.deadline) break;
  }
  SuspendedWaits().Remove(&wait);
  return result;
}

bool WaitNested(const std::function<bool()>& done, int timeout_ms) {
  NoteBlockingWait();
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
  // The dispatcher wakes, and before it sleeps again it looks at every wait.
  if (QAbstractEventDispatcher* dispatcher = app->thread()->eventDispatcher())
    dispatcher->wakeUp();
}

bool WaitPumpingUntil(const std::function<bool()>& done, int timeout_ms) {
  if (InFiber()) {
    if (IsQuitting()) return false;
    if (done && done()) return true;
    return WaitInFiber(done, timeout_ms);
  }
  return WaitNested(done, timeout_ms);
}

int WaitsOutsideFibers() { return g_waits_outside_fibers; }

void NoteBlockingWait() {
  if (InFiber()) return;
  // Inside a callback of the event loop, not in start-up's code before it runs.
  if (QThread::currentThread()->loopLevel() > 0) ++g_waits_outside_fibers;
}

bool WaitPumping(int milliseconds) {
  WaitPumpingUntil(nullptr, milliseconds);
  return !IsQuitting();
}

bool WaitForFibersToEnd(int timeout_ms) {
  if (InFiber()) return false;
  WakeWaits();
  const int64_t deadline = WaitNowMs() + timeout_ms;
  while (LiveFiberCount() > 0 && WaitNowMs() < deadline) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return LiveFiberCount() == 0;
}
