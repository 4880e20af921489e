#include "automation/start_time_gate.h"

#include "core/account_session.h"
#include "core/game_clock.h"
#include "platform/gbk_text.h"

bool StartTimeGateOpen(const AccountSession& session, int32_t timed, std::string_view start_time) {
  if (!timed) return true;
  const size_t colon = start_time.find(':');
  const int32_t hour = TextToInt32(start_time.substr(0, colon));
  const int32_t minute =
      colon == std::string_view::npos ? 0 : TextToInt32(start_time.substr(colon + 1));
  const GameTime now = SessionGameTime(session);
  return now.hour > hour || (now.hour == hour && now.minute >= minute);
}
