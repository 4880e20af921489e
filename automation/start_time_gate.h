#pragma once
// The start-time gate of the timed activities: with its switch on, an activity waits each game
// day until the time its setting names ("20:00": hours, ":" or the full-width "：", minutes) and
// then stays open until midnight. A setting that names no time opens the gate at 00:00.
#include <cstdint>
#include <optional>
#include <string_view>

struct AccountSession;

struct StartTime {
  int32_t hour = 0;
  int32_t minute = 0;
};

// The time a text names: digits, the separator, digits, with blanks around the text and the
// separator; a missing part counts as 0. Nothing when there is no separator, another character,
// an hour above 23 or minutes above 59.
std::optional<StartTime> ReadStartTime(std::string_view text);

// The time a start-time setting names, as every gate reads it: 00:00 when it names none.
StartTime ParseStartTime(std::string_view text);

// Whether the activity may run now by the session's game clock.
bool StartTimeGateOpen(const AccountSession& session, int32_t timed, std::string_view start_time);
