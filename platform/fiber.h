#pragma once
// Fibers on the GUI thread: each account's routines run in a fiber of their own, and a wait
// suspends the running fiber and goes back to the event loop, so the accounts proceed side by
// side without locks (fibers switch only inside waits).
#include <functional>

// Starts `routine` in a new fiber and returns once it first suspends or ends. Entry points
// (timers, socket and window callbacks) start the routines that wait this way, never inline.
void StartFiber(std::function<void()> routine);

// Whether the caller runs inside a fiber (a wait there suspends it) or on the thread's own
// stack (a wait there runs a nested event loop).
bool InFiber();
