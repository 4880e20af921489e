#pragma once
// Waits that keep the program alive. Inside a fiber (platform/fiber.h) a wait suspends the fiber
// and the event loop goes on; the fiber resumes once its condition holds (looked at after every
// batch of events and whenever WakeWaits is called), its deadline passed or the program quits.
// On the thread's own stack (a test's body, start-up) a wait runs a nested event loop. Either
// way timers, sockets and windows of all accounts are served while one routine waits.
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

// The program's exit sets this first; every wait then returns at once.
void SetQuitting(bool quitting);
bool IsQuitting();

// For any thread: something a wait of the GUI thread waits for changed (a worker finished, a
// reply came, a session was removed); the waits look again at once.
void WakeWaits();

// Waits about `milliseconds` processing events; a wait of 0 or less serves the pending events
// once. Returns false when the program is quitting.
bool WaitPumping(int milliseconds);

// Processes events until done() holds or `timeout_ms` passed (done is checked after every
// batch of events). Returns true when done() held, false on time-out or quitting.
bool WaitPumpingUntil(const std::function<bool()>& done, int timeout_ms);

// Waits made outside any fiber from inside the event loop: a timer, socket or window callback
// that waited on the thread's own stack instead of starting a fiber, holding every account
// until it returned. A test's own body waits before the event loop runs and is not counted. The
// program's only such wait is its start-up check for an update, before any account is in; tests
// check that what they drive adds none.
int WaitsOutsideFibers();
// For a wait of a platform piece's own (a blocking connect): counts it when it is one of those.
void NoteBlockingWait();

// Outside any fiber: serves events until every fiber has ended or `timeout_ms` passed; true when
// none is left. The exit sets quitting first, so that each wait returns and its fiber unwinds.
bool WaitForFibersToEnd(int timeout_ms);
