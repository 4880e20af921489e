#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <atomic>
#include <thread>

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

TEST(WaitPumping, WakeWaitsFromAnotherThread) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    done = true;
    WakeWaits();
  });
  EXPECT_TRUE(WaitPumpingUntil([&] { return done.load(); }, 5000));
  worker.join();
}

}  // namespace
