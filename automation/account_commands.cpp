#include "automation/account_commands.h"

#include <string>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "core/account_settings.h"
#include "platform/message_box.h"

namespace {

// A row handed to the hosting server stays with it until "停止托管" takes it back.
bool RefuseHostedRow(int32_t row) {
  if (RowState(row) != kRunStateHosted) return false;
  MessageBox::Show("请先停止托管", "提示", MessageIcon::kWarning);
  return true;
}

}  // namespace

void StartWork(AccountSession& session) {
  const int32_t row = IndexOfSession(session);
  if (row == 0 || session.removed) return;
  if (RefuseHostedRow(row)) return;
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
  if (row == 0 || session.removed || RefuseHostedRow(row)) return;
  SetRowState(row, kRunStatePaused);
  SetRowTime(row, std::to_string(kStartCountdownSeconds));
  session.connection.link_state = "off";
}

void StopWork(AccountSession& session) {
  const int32_t row = IndexOfSession(session);
  if (row == 0 || session.removed || RefuseHostedRow(row)) return;
  SetRowState(row, kRunStateStopped);
  SetRowTime(row, "0");
  session.connection.link_state = "off";
}
