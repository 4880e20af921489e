#pragma once
// The opening times an activity's reply lists as [start, end] entries, and the countdown the
// panel shows for the next one.
#include <cstdint>

#include "replies/reply_reader.h"

// The earliest window that has not ended by `now`; `start` and `end` are left as they are when
// none is. False at an entry that is not a window of two numbers: the caller stops there, and
// what was found before it stays.
bool FindEarliestOpenWindow(const ReplyReader& windows, int64_t now, int64_t& start, int64_t& end);

// Seconds until a window starting at `start` opens, -1 when there is none (`start` 0); left as
// it is while the window is open.
void SetWindowCountdown(int32_t& countdown, int64_t start, int64_t now);
