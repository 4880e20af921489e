#pragma once
// Fibers on the GUI thread: each account's routines run in a fiber of their own, and a wait
// suspends the running fiber and goes back to the event loop, so the accounts proceed side by
// side without locks (fibers switch only inside waits).
//
// The waits (platform/wait_pumping.h) are built on SuspendFiber and ResumeSoon; other code
// starts fibers and waits, and never switches by itself.
#include <cstddef>
#include <functional>

// Starts `routine` in a new fiber and returns once it first suspends or ends. Entry points
// (timers, socket and window callbacks) start the routines that wait this way, never inline.
// Without an application object (no event loop to resume from) the routine runs inline.
void StartFiber(std::function<void()> routine);

// Whether the caller runs inside a fiber (a wait there suspends it) or on the thread's own
// stack (a wait there runs a nested event loop).
bool InFiber();

class Fiber;

// The running fiber; nullptr on the thread's own stack.
Fiber* CurrentFiber();

// Suspends the running fiber until ResumeSoon names it; returns at once outside a fiber.
void SuspendFiber();

// Queues a suspended fiber to be resumed from the event loop, after the events pending now.
// Naming a fiber that is queued already, runs, or has ended does nothing.
void ResumeSoon(Fiber* fiber);

// Fibers started and not yet ended.
size_t LiveFiberCount();

// Stacks mapped so far. A fiber takes an ended fiber's stack from the pool before a new one is
// mapped, so fibers that come and go one burst after another map no more.
size_t FiberStacksMapped();

// Bytes of each fiber's stack, and the most any fiber has used of it so far (the stacks are
// looked at when they are given back, so a fiber that still runs is not counted).
size_t FiberStackBytes();
size_t FiberStackHighWater();
