#include "automation/start_time_gate.h"

#include "core/account_session.h"
#include "core/game_clock.h"
#include "platform/gbk_text.h"

StartTime ParseStartTime(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {};
  return {TextToInt32(text.substr(0, colon)), TextToInt32(text.substr(colon + 1))};
}

bool StartTimeGateOpen(const AccountSession& session, int32_t timed, std::string_view start_time) {
  if (!timed) return true;
  const StartTime start = ParseStartTime(start_time);
  const GameTime now = SessionGameTime(session);
  return now.hour > start.hour || (now.hour == start.hour && now.minute >= start.minute);
}
