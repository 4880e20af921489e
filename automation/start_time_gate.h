#pragma once
// The start-time gate of the timed activities: with its switch on, an activity waits each game
// day until the time its setting names ("20:00": hours, ":", minutes; a missing part counts as
// 0, and a text without ":" reads as 00:00) and then stays open until midnight.
#include <cstdint>
#include <string_view>

struct AccountSession;

struct StartTime {
  int32_t hour = 0;
  int32_t minute = 0;
};

// The time a start-time setting names, as every gate reads it.
StartTime ParseStartTime(std::string_view text);

// Whether the activity may run now by the session's game clock.
bool StartTimeGateOpen(const AccountSession& session, int32_t timed, std::string_view start_time);
