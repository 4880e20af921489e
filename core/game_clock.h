#pragma once
// Time as the game counts it. The game's servers keep the time of UTC+8, whatever the time zone
// of this computer: a session's game day and time of day come from its server clock read in
// UTC+8, and from this computer's clock while the server has told none. Every time of day the
// program compares (an activity's start time, a boss's start, the daily reset) is game time.
#include <cstdint>
#include <functional>
#include <optional>

struct AccountSession;

// This computer's clock in Unix seconds, through a source tests can set (nullptr: the real
// clock again).
int64_t ComputerNowSeconds();
void SetComputerClockSource(std::function<int64_t()> source);

inline constexpr int64_t kGameUtcOffsetSeconds = 8 * 3600;

struct GameTime {
  int64_t unix_seconds = 0;
  int64_t day = 0;          // days since 1970-01-01 in UTC+8
  int32_t hour = 0;         // 0..23
  int32_t minute = 0;       // 0..59
  int32_t second = 0;       // 0..59
  int32_t day_seconds = 0;  // seconds since the game day's midnight
};

GameTime GameTimeAt(int64_t unix_seconds);
// Unix seconds of the given game day's midnight.
int64_t GameDayStart(int64_t day);

// The game day whose daily reset is due from 01:00 on, and the one whose noon refresh is due from
// 12:00 on: the game day of the time 1 and 12 hours earlier.
int64_t ResetDayAt(int64_t unix_seconds);
int64_t NoonDayAt(int64_t unix_seconds);

// The session's server clock (Unix seconds); nullopt while the server has not told it. Every
// reader of the server clock asks here and decides what stands in for an unknown clock: nothing
// (skip what needs it) or this computer's clock (SessionNowSeconds).
std::optional<int64_t> ServerSeconds(const AccountSession& session);
// The session's server clock, or this computer's while the server clock is not known.
int64_t SessionNowSeconds(const AccountSession& session);
GameTime SessionGameTime(const AccountSession& session);

