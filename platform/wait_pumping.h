#pragma once
// Waits that keep the program alive: every wait runs the Qt event loop, so timers, sockets and
// windows of all accounts are served while one routine waits.
#include <cstdint>
#include <functional>

// Time source of the waits; tests install one that runs faster than the wall clock.
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual int64_t NowMs() = 0;
};
// nullptr restores the steady clock.
void SetWaitClock(WaitClock* clock);
int64_t WaitNowMs();

// Closing the main window sets this; every wait then returns at once.
void SetQuitting(bool quitting);
bool IsQuitting();

// For any thread: something a wait of the GUI thread waits for changed without an event there
// (a worker finished); the waits look again at once instead of at the end of their slice.
void WakeWaits();

// Waits about `milliseconds` processing events; a wait of 0 or less serves the pending events
// once. Returns false when the program is quitting.
bool WaitPumping(int milliseconds);

// Processes events until done() holds or `timeout_ms` passed (done is checked after every
// batch of events). Returns true when done() held, false on time-out or quitting.
bool WaitPumpingUntil(const std::function<bool()>& done, int timeout_ms);
