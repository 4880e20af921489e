#pragma once
// The start-time gate of the timed activities: with its switch on, an activity waits each game
// day until the time its setting names ("20:00": hours, ":", minutes; a missing part counts as
// 0) and then stays open until midnight.
#include <cstdint>
#include <string_view>

struct AccountSession;

// Whether the activity may run now by the session's game clock.
bool StartTimeGateOpen(const AccountSession& session, int32_t timed, std::string_view start_time);
