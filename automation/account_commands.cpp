#include "automation/account_commands.h"

#include <string>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "core/account_settings.h"

void StartWork(AccountSession& session) {
  const int32_t row = IndexOfSession(session);
  if (row == 0 || session.removed) return;
  const std::string state = RowState(row);
  if (state == kRunStateRunning) return;
  if (state == kRunStateDisconnected) session.settings.auto_reconnect = ReadAutoReconnectSetting(session);
  SetRowState(row, kRunStateRunning);
  SetRowTime(row, "");
  session.connection.link_state = "on";
  PostAutomationCycle();
}

void PauseWork(AccountSession& session) {
  const int32_t row = IndexOfSession(session);
  if (row == 0 || session.removed) return;
  SetRowState(row, kRunStatePaused);
  SetRowTime(row, std::to_string(kStartCountdownSeconds));
  session.connection.link_state = "off";
}

void StopWork(AccountSession& session) {
  const int32_t row = IndexOfSession(session);
  if (row == 0 || session.removed) return;
  SetRowState(row, kRunStateStopped);
  SetRowTime(row, "0");
  session.connection.link_state = "off";
}
