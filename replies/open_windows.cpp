/*
 * Picks the earliest start among [start, end] windows that have not yet ended and turns it into a
 * countdown. With [100,200] and [300,400] at now 250, the first is skipped, start becomes 300, and
 * the countdown becomes 50.
 */
#include "replies/open_windows.h"

#include <optional>

bool FindEarliestOpenWindow(const ReplyReader& windows, int64_t now, int64_t& start, int64_t& end) {
  for (size_t k = 0; k < windows.Size(); ++k) {
    std::optional<ReplyReader> window = windows.Group(k);
    if (!window) return false;
    std::optional<int32_t> from = window->Int(0);
    std::optional<int32_t> to = window->Int(1);
    if (!from || !to) return false;
    if (*to <= now) continue;
    // A start of 0 means nothing has been found yet, so the first open window is always taken.
    if (start == 0 || *from < start) {
      start = *from;
      end = *to;
    }
  }
  return true;
}

void SetWindowCountdown(int32_t& countdown, int64_t start, int64_t now) {
  if (start == 0) {
    countdown = -1;
  } else if (start > now) {
    countdown = static_cast<int32_t>(start - now);
  }
}
