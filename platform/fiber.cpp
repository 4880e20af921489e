#include "platform/fiber.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <boost/context/fiber.hpp>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ASAN 1
#endif
#endif

#if VELMORA_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace ctx = boost::context;

namespace {

// Measured under ASan (unit and e2e tests with VELMORA_MEASURE_STACKS set): a message box shown
// on a fiber went deepest, 86 KB; a portal login through its captcha and the game login 43 KB.
// Three times the deepest leaves room for Qt's widget and font code on a first use; pages that
// are never touched cost no memory.
constexpr size_t kStackBytes = 256 * 1024;
// Stacks kept for reuse; a burst beyond them (a keep-alive round of many accounts) maps and
// unmaps its own.
constexpr size_t kPooledStacks = 64;

size_t PageBytes() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

bool MeasuringStacks() {
  static const bool on = std::getenv("VELMORA_MEASURE_STACKS") != nullptr;
  return on;
}

// Each stack sits above a guard page: an overflow faults there instead of writing into
// whatever lies below.
class StackPool {
 public:
  ~StackPool() {
    if (MeasuringStacks())
      std::fprintf(stderr, "fiber stacks: %zu of %zu bytes used at most\n", high_water_,
                   kStackBytes);
    for (ctx::stack_context& stack : free_) Unmap(stack);
  }

  ctx::stack_context Take() {
    if (!free_.empty()) {
      ctx::stack_context stack = free_.back();
      free_.pop_back();
      return stack;
    }
    ++mapped_;
    const size_t guard = PageBytes();
    void* base = mmap(nullptr, kStackBytes + guard, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    if (mprotect(base, guard, PROT_NONE) != 0) {
      munmap(base, kStackBytes + guard);
      throw std::bad_alloc();
    }
    ctx::stack_context stack;
    stack.size = kStackBytes;
    stack.sp = static_cast<char*>(base) + guard + kStackBytes;
    return stack;
  }

  void Give(ctx::stack_context& stack) {
    char* bottom = static_cast<char*>(stack.sp) - stack.size;
#if VELMORA_ASAN
    // A frame that was left by a switch rather than a return may still be poisoned.
    ASAN_UNPOISON_MEMORY_REGION(bottom, stack.size);
#endif
    if (MeasuringStacks()) Measure(bottom, stack.size);
    if (free_.size() < kPooledStacks) {
      free_.push_back(stack);
    } else {
      Unmap(stack);
    }
  }

  size_t high_water() const { return high_water_; }
  size_t mapped() const { return mapped_; }

 private:
  static void Unmap(ctx::stack_context& stack) {
    const size_t guard = PageBytes();
    munmap(static_cast<char*>(stack.sp) - stack.size - guard, stack.size + guard);
  }

  // Fresh pages read as zero: the lowest byte that is not zero marks the deepest use.
  void Measure(const char* bottom, size_t size) {
    size_t at = 0;
    while (at < size && bottom[at] == 0) ++at;
    high_water_ = std::max(high_water_, size - at);
  }

  std::vector<ctx::stack_context> free_;
  size_t high_water_ = 0;
  size_t mapped_ = 0;
};

StackPool& Stacks() {
  static StackPool pool;
  return pool;
}

}  // namespace

class Fiber {
 public:
  explicit Fiber(std::function<void()> routine) : routine_(std::move(routine)) {}

  ctx::fiber context;  // the fiber while it is suspended
  ctx::fiber caller;   // while it runs: where a suspend returns to
  std::function<void()> routine_;
  bool running = false;
  bool queued = false;
  bool ended = false;
  // The address sanitizer follows the switches between stacks.
  const void* stack_bottom = nullptr;
  size_t stack_size = 0;
  const void* caller_bottom = nullptr;
  size_t caller_size = 0;
  void* fake_stack = nullptr;
};

namespace {

thread_local Fiber* t_current = nullptr;
size_t g_live_fibers = 0;
std::deque<Fiber*> g_queued;
bool g_run_posted = false;

// The allocator that boost gives the stack back to when the fiber ends.
class PooledStack {
 public:
  explicit PooledStack(Fiber* fiber) : fiber_(fiber) {}
  ctx::stack_context allocate() {
    ctx::stack_context stack = Stacks().Take();
    fiber_->stack_bottom = static_cast<char*>(stack.sp) - stack.size;
    fiber_->stack_size = stack.size;
    return stack;
  }
  void deallocate(ctx::stack_context& stack) noexcept { Stacks().Give(stack); }

 private:
  Fiber* fiber_;
};

void StartSwitch([[maybe_unused]] void** fake_stack_save, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] size_t size) {
#if VELMORA_ASAN
  __sanitizer_start_switch_fiber(fake_stack_save, bottom, size);
#endif
}

void FinishSwitch([[maybe_unused]] void* fake_stack_save,
                  [[maybe_unused]] const void** bottom_old,
                  [[maybe_unused]] size_t* size_old) {
#if VELMORA_ASAN
  __sanitizer_finish_switch_fiber(fake_stack_save, bottom_old, size_old);
#endif
}

// Runs the fiber until it suspends or ends; an ended fiber is released here.
void Resume(Fiber* fiber) {
  Fiber* previous = t_current;
  t_current = fiber;
  fiber->running = true;
  void* fake_stack = nullptr;
  StartSwitch(&fake_stack, fiber->stack_bottom, fiber->stack_size);
  fiber->context = std::move(fiber->context).resume();
  FinishSwitch(fake_stack, nullptr, nullptr);
  fiber->running = false;
  t_current = previous;
  if (fiber->ended) {
    --g_live_fibers;
    delete fiber;
  }
}

void RunQueued() {
  g_run_posted = false;
  // Only the fibers queued so far: one that queues itself again (a wait of 0) runs after the
  // events that came meanwhile.
  size_t count = g_queued.size();
  while (count-- > 0 && !g_queued.empty()) {
    Fiber* fiber = g_queued.front();
    g_queued.pop_front();
    fiber->queued = false;
    Resume(fiber);
  }
}

void PostRun() {
  if (g_run_posted) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  g_run_posted = true;
  QMetaObject::invokeMethod(app, &RunQueued, Qt::QueuedConnection);
}

}  // namespace

void StartFiber(std::function<void()> routine) {
  if (!routine) return;
  if (!QCoreApplication::instance()) {
    routine();
    return;
  }
  auto* fiber = new Fiber(std::move(routine));
  fiber->context = ctx::fiber(std::allocator_arg, PooledStack(fiber),
                              [fiber](ctx::fiber&& caller) -> ctx::fiber {
                                FinishSwitch(nullptr, &fiber->caller_bottom,
                                             &fiber->caller_size);
                                fiber->caller = std::move(caller);
                                {
                                  // Released before the last switch: its captures may hold
                                  // sessions and windows.
                                  std::function<void()> routine = std::move(fiber->routine_);
                                  routine();
                                }
                                fiber->ended = true;
                                // This stack is left for good.
                                StartSwitch(nullptr, fiber->caller_bottom, fiber->caller_size);
                                return std::move(fiber->caller);
                              });
  ++g_live_fibers;
  Resume(fiber);
}

bool InFiber() { return t_current != nullptr; }

Fiber* CurrentFiber() { return t_current; }

void SuspendFiber() {
  Fiber* fiber = t_current;
  if (!fiber) return;
  StartSwitch(&fiber->fake_stack, fiber->caller_bottom, fiber->caller_size);
  fiber->caller = std::move(fiber->caller).resume();
  FinishSwitch(fiber->fake_stack, &fiber->caller_bottom, &fiber->caller_size);
}

void ResumeSoon(Fiber* fiber) {
  if (!fiber || fiber->queued || fiber->running || fiber->ended) return;
  fiber->queued = true;
  g_queued.push_back(fiber);
  PostRun();
}

size_t LiveFiberCount() { return g_live_fibers; }

size_t FiberStacksMapped() { return Stacks().mapped(); }

size_t FiberStackBytes() { return kStackBytes; }

size_t FiberStackHighWater() { return Stacks().high_water(); }
