#include <gtest/gtest.h>

#include <QTimer>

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

}  // namespace
