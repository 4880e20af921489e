#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/fiber.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"

namespace {

class QuittingGuard {
 public:
  ~QuittingGuard() { SetQuitting(false); }
};

// Timers, sockets and windows of every account live on during a wait.
TEST(WaitPumping, ServesTimerTicksWhileItWaits) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(5);
  EXPECT_TRUE(WaitPumping(120));
  EXPECT_GE(ticks, 3);
}

TEST(WaitPumping, ZeroStillProcessesPendingEvents) {
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  EXPECT_TRUE(WaitPumping(0));
  EXPECT_TRUE(ran);
}

TEST(WaitPumping, FollowsTheWaitClock) {
  SteppingWaitClock clock(50);
  int passes = 0;
  EXPECT_FALSE(WaitPumpingUntil(
      [&] {
        ++passes;
        return false;
      },
      1000));
  EXPECT_GE(clock.now(), 1000);
  EXPECT_LE(passes, 25);  // 1000 ms of clock, not of wall time
}

TEST(WaitPumping, ReturnsAtOnceWhenQuitting) {
  QuittingGuard guard;
  SteppingWaitClock clock(1);
  QTimer::singleShot(0, [] { SetQuitting(true); });
  EXPECT_FALSE(WaitPumping(1000000));
  EXPECT_LT(clock.now(), 1000000);
  EXPECT_FALSE(WaitPumpingUntil([] { return true; }, 1000));
}

TEST(WaitPumping, UntilEndsWhenDone) {
  bool done = false;
  QTimer::singleShot(5, [&] { done = true; });
  EXPECT_TRUE(WaitPumpingUntil([&] { return done; }, 5000));
}

// The outer wait's condition comes true while a wait nested in it still runs: the outer one
// ends when the inner one has returned, and does not keep the inner one from sleeping meanwhile.
TEST(WaitPumping, OuterConditionDuringAnInnerWaitDoesNotSpin) {
  bool outer_done = false;
  bool inner_returned = false;
  int sleeps_during_inner = 0;
  QTimer::singleShot(5, [&] {
    QTimer::singleShot(20, [&] { outer_done = true; });
    QMetaObject::Connection count =
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, [&] { ++sleeps_during_inner; });
    WaitPumping(300);
    QObject::disconnect(count);
    inner_returned = true;
  });
  EXPECT_TRUE(WaitPumpingUntil([&] { return outer_done; }, 5000));
  EXPECT_TRUE(inner_returned);
  EXPECT_LT(sleeps_during_inner, 50);
}

// The worker's wake ends the wait at once, not at the end of the wait's slice (100 ms): the
// worker changes the condition only once the waiting thread has gone to sleep.
TEST(WaitPumping, WakeWaitsFromAnotherThread) {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> asleep{false};
  std::atomic<bool> done{false};
  std::atomic<Clock::rep> woken_at{0};
  const QMetaObject::Connection sleeping =
      QObject::connect(QAbstractEventDispatcher::instance(),
                       &QAbstractEventDispatcher::aboutToBlock, [&] { asleep = true; });
  std::thread worker([&] {
    while (!asleep) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    woken_at = Clock::now().time_since_epoch().count();
    done = true;
    WakeWaits();
  });
  EXPECT_TRUE(WaitPumpingUntil([&] { return done.load(); }, 5000));
  const Clock::time_point returned = Clock::now();
  QObject::disconnect(sleeping);
  worker.join();
  const Clock::time_point woken{Clock::duration(woken_at.load())};
  EXPECT_LT(returned - woken, std::chrono::milliseconds(40));
}

// A callback of the event loop that waits on the thread's own stack holds every account until
// it returns; such waits are counted. A test body's own wait, and a wait in a fiber started by
// the callback, are not.
TEST(WaitPumping, WaitsOutsideFibersInsideTheEventLoopAreCounted) {
  const int before = WaitsOutsideFibers();
  WaitPumping(1);
  EXPECT_EQ(WaitsOutsideFibers(), before);

  bool fiber_waited = false;
  QTimer::singleShot(0, [&] {
    StartFiber([&] {
      WaitPumping(1);
      fiber_waited = true;
    });
  });
  EXPECT_TRUE(WaitPumpingUntil([&] { return fiber_waited; }, 5000));
  EXPECT_EQ(WaitsOutsideFibers(), before);

  bool waited = false;
  QTimer::singleShot(0, [&] {
    WaitPumping(1);
    waited = true;
  });
  EXPECT_TRUE(WaitPumpingUntil([&] { return waited; }, 5000));
  EXPECT_EQ(WaitsOutsideFibers(), before + 1);
}

}  // namespace
