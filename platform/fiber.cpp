#include "platform/fiber.h"

#include <utility>

// Until the fibers arrive the routine runs on the caller's stack, its waits nested.
void StartFiber(std::function<void()> routine) {
  if (routine) std::move(routine)();
}

bool InFiber() { return false; }
