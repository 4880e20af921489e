// Fibers on the GUI thread: a wait inside one suspends only that fiber, and it resumes when its
// condition holds, its deadline passed or the program quits.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/fiber.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"

namespace {

class QuittingGuard {
 public:
  ~QuittingGuard() { SetQuitting(false); }
};

bool AllFibersEnded(int timeout_ms = 10000) {
  return WaitPumpingUntil([] { return LiveFiberCount() == 0; }, timeout_ms);
}

TEST(Fiber, StartReturnsAtTheFirstWaitAndTheFiberGoesOnLater) {
  std::vector<std::string> steps;
  bool in_fiber = false;
  StartFiber([&] {
    in_fiber = InFiber();
    steps.push_back("a waits");
    WaitPumping(20);
    steps.push_back("a resumed");
  });
  steps.push_back("start returned");
  EXPECT_TRUE(in_fiber);
  EXPECT_FALSE(InFiber());
  ASSERT_TRUE(AllFibersEnded());
  EXPECT_EQ(steps, (std::vector<std::string>{"a waits", "start returned", "a resumed"}));
}

// A fiber started inside another runs until its own wait; the outer one goes on without
// waiting for it, and each resumes by itself.
TEST(Fiber, AFiberStartedInsideAnotherDoesNotHoldItBack) {
  std::vector<std::string> steps;
  bool inner_done = false;
  StartFiber([&] {
    StartFiber([&] {
      steps.push_back("inner waits");
      WaitPumpingUntil([&] { return inner_done; }, 10000);
      steps.push_back("inner resumed");
    });
    steps.push_back("outer goes on");
    WaitPumping(10);
    steps.push_back("outer resumed");
    inner_done = true;
  });
  ASSERT_TRUE(AllFibersEnded());
  EXPECT_EQ(steps, (std::vector<std::string>{"inner waits", "outer goes on", "outer resumed",
                                             "inner resumed"}));
}

// A wait of 0 lets the events pending now run before the fiber goes on.
TEST(Fiber, AWaitOfZeroServesThePendingEventsOnce) {
  bool posted_ran = false;
  bool seen = false;
  StartFiber([&] {
    QTimer::singleShot(0, [&] { posted_ran = true; });
    EXPECT_TRUE(WaitPumping(0));
    seen = posted_ran;
  });
  ASSERT_TRUE(AllFibersEnded());
  EXPECT_TRUE(seen);
}

// Deadlines under a test clock: each fiber resumes once the clock passed its deadline, in the
// order of the deadlines, not long after.
TEST(Fiber, DeadlinesResumeOnTimeUnderTheTestClock) {
  SteppingWaitClock clock(5);
  struct Resumed {
    int wait_ms;
    int64_t started_at;
    int64_t resumed_at;
  };
  std::vector<Resumed> resumed;
  for (int wait_ms : {3000, 1000, 2000, 0}) {
    StartFiber([&resumed, &clock, wait_ms] {
      const int64_t started = clock.now();
      EXPECT_FALSE(WaitPumpingUntil([] { return false; }, wait_ms));
      resumed.push_back({wait_ms, started, clock.now()});
    });
  }
  ASSERT_TRUE(AllFibersEnded(60000));
  ASSERT_EQ(resumed.size(), 4u);
  int previous = -1;
  for (const Resumed& r : resumed) {
    EXPECT_GT(r.wait_ms, previous) << "resumed out of deadline order";
    previous = r.wait_ms;
    const int64_t waited = r.resumed_at - r.started_at;
    EXPECT_GE(waited, r.wait_ms) << r.wait_ms;
    EXPECT_LE(waited, r.wait_ms + 100) << r.wait_ms;
  }
}

// Quitting wakes every waiting fiber at once, whatever its deadline.
TEST(Fiber, QuittingEndsAHundredWaitingFibersWithinASecond) {
  QuittingGuard guard;
  int returned_false = 0;
  for (int i = 0; i < 100; ++i) {
    StartFiber([&returned_false, i] {
      const bool done = i % 2 ? WaitPumping(10 * 60 * 1000)
                              : WaitPumpingUntil([] { return false; }, 10 * 60 * 1000);
      if (!done) ++returned_false;
    });
  }
  ASSERT_EQ(LiveFiberCount(), 100u);
  const auto start = std::chrono::steady_clock::now();
  SetQuitting(true);
  EXPECT_TRUE(WaitForFibersToEnd(1000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(returned_false, 100);
}

// A worker thread's WakeWaits resumes a fiber whose condition it made true, at once: nothing
// else wakes the event loop here (a plain loop with no slices, the wait's deadline 10 s away),
// so without the wake the fiber would sleep until the loop's safety stop 5 s later.
TEST(Fiber, WakeWaitsFromAnotherThreadResumesTheFiber) {
  using Clock = std::chrono::steady_clock;
  std::atomic<bool> done{false};
  std::atomic<Clock::rep> woken_at{0};
  bool result = false;
  QEventLoop loop;
  StartFiber([&] {
    result = WaitPumpingUntil([&] { return done.load(); }, 10000);
    loop.quit();
  });
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the loop sleeps by now
    woken_at = Clock::now().time_since_epoch().count();
    done = true;
    WakeWaits();
  });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();  // until the fiber resumed, or the safety stop
  const Clock::time_point loop_ended = Clock::now();
  worker.join();
  ASSERT_TRUE(AllFibersEnded());
  EXPECT_TRUE(result);
  const Clock::time_point woken{Clock::duration(woken_at.load())};
  EXPECT_LT(loop_ended - woken, std::chrono::milliseconds(1000));
}

// Many fibers one after another reuse the pooled stacks: once bursts have filled the pool, later
// bursts that fit in it map no stack of their own.
TEST(Fiber, EndedFibersGiveTheirStacksBack) {
  int ran = 0;
  auto burst = [&ran](int fibers) {
    for (int i = 0; i < fibers; ++i)
      StartFiber([&ran] {
        WaitPumping(1);
        ++ran;
      });
    return AllFibersEnded();
  };
  for (int round = 0; round < 3; ++round) ASSERT_TRUE(burst(200));
  EXPECT_EQ(ran, 600);
  EXPECT_EQ(LiveFiberCount(), 0u);

  const size_t mapped = FiberStacksMapped();
  for (int round = 0; round < 3; ++round) ASSERT_TRUE(burst(20));
  EXPECT_EQ(ran, 660);
  EXPECT_EQ(FiberStacksMapped(), mapped);
}

int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return depth > 1000000 ? frame[0] : Recurse(depth + 1) + frame[0];
}

// A routine that overflows its stack stops at the guard page below it.
TEST(FiberDeathTest, AnOverflowStopsAtTheGuardPage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(StartFiber([] { Recurse(0); }), "");
}

}  // namespace
