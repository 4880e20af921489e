/*
 * Parses the start-time setting and checks it against the session's game clock. ReadStartTime
 * scans hour digits, then a colon, which may be ASCII or the two-byte GBK full-width one, then
 * minute digits, with blanks allowed around each part. ParseStartTime turns a failed read into
 * 00:00, and StartTimeGateOpen opens the gate once the game time reaches that hour and minute.
 */
#include "automation/start_time_gate.h"

#include "core/account_session.h"
#include "core/game_clock.h"

namespace {

// The colon a Chinese input method types, in GBK.
constexpr std::string_view kFullWidthColon = "\xA3\xBA";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view text, size_t& i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
}

// Digits at i, read up to a value past `limit` (more would not change the verdict).
int32_t ReadDigits(std::string_view text, size_t& i, int32_t limit) {
  int32_t value = 0;
  // Once the value passes the limit it stops growing, so a long digit run cannot overflow. For
  // example, "0999" with limit 23 goes 0, 9, 99 and then stays 99, which is still rejected.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value <= limit) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

std::optional<StartTime> ReadStartTime(std::string_view text) {
  size_t i = 0;
  SkipBlanks(text, i);
  StartTime time;
  time.hour = ReadDigits(text, i, 23);
  SkipBlanks(text, i);
  if (text.substr(i, 1) == ":") {
    i += 1;
  } else if (text.substr(i, kFullWidthColon.size()) == kFullWidthColon) {
    i += kFullWidthColon.size();
  } else {
    return std::nullopt;
  }
  SkipBlanks(text, i);
  time.minute = ReadDigits(text, i, 59);
  SkipBlanks(text, i);
  // The i check rejects trailing text such as "20:00x". A part with no digits reads as 0, so ":30"
  // gives 00:30.
  if (i != text.size() || time.hour > 23 || time.minute > 59) return std::nullopt;
  return time;
}

StartTime ParseStartTime(std::string_view text) {
  return ReadStartTime(text).value_or(StartTime{});
}

bool StartTimeGateOpen(const AccountSession& session, int32_t timed, std::string_view start_time) {
  if (!timed) return true;
  const StartTime start = ParseStartTime(start_time);
  const GameTime now = SessionGameTime(session);
  // With a start of 20:00, a clock at 19:59 is closed and one at 20:00 is open.
  return now.hour > start.hour || (now.hour == start.hour && now.minute >= start.minute);
}
