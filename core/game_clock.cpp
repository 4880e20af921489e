/*
 * Converts Unix seconds into UTC+8 game days and times of day, and picks a session's current time
 * from its server clock, else from this computer's clock, whose source tests may replace.
 */
#include "core/game_clock.h"

#include <chrono>
#include <utility>

#include "core/account_session.h"

namespace {

std::function<int64_t()>& ClockSource() {
  static std::function<int64_t()> source;
  return source;
}

// Rounds toward negative infinity: FloorDiv(-1, 86400) is -1 where plain division gives 0, so
// times before the epoch still get day_seconds in 0..86399.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

int64_t ComputerNowSeconds() {
  if (ClockSource()) return ClockSource()();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void SetComputerClockSource(std::function<int64_t()> source) { ClockSource() = std::move(source); }

GameTime GameTimeAt(int64_t unix_seconds) {
  GameTime t;
  t.unix_seconds = unix_seconds;
  const int64_t local = unix_seconds + kGameUtcOffsetSeconds;
  t.day = FloorDiv(local, 86400);
  t.day_seconds = static_cast<int32_t>(local - t.day * 86400);
  t.hour = t.day_seconds / 3600;
  t.minute = t.day_seconds / 60 % 60;
  t.second = t.day_seconds % 60;
  return t;
}

int64_t GameDayStart(int64_t day) { return day * 86400 - kGameUtcOffsetSeconds; }

// Example: 00:30 game time on day 10, less one hour, is 23:30 of day 9, so the reset day stays 9
// until 01:00.
int64_t ResetDayAt(int64_t unix_seconds) { return GameTimeAt(unix_seconds - 3600).day; }

int64_t NoonDayAt(int64_t unix_seconds) { return GameTimeAt(unix_seconds - 12 * 3600).day; }

std::optional<int64_t> ServerSeconds(const AccountSession& session) {
  return session.connection.server_time;
}

int64_t SessionNowSeconds(const AccountSession& session) {
  const std::optional<int64_t> server = ServerSeconds(session);
  return server ? *server : ComputerNowSeconds();
}

GameTime SessionGameTime(const AccountSession& session) {
  return GameTimeAt(SessionNowSeconds(session));
}

