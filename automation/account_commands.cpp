/*
 * Runs the account menu's commands on one session. Each command first checks that the list still
 * holds the session (IndexOfSession returns 0 when it does not), and the work commands and
 * reconnect also refuse a hosted row. The command then sets the row's state and time cells and the
 * session's link state. Reconnect keeps a SessionRef across ReconnectAccount and looks the row up
 * again afterwards. Opening the web game goes through the replaceable g_open_web_page hook.
 */
#include "automation/account_commands.h"

#include <string>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "core/account_log.h"
#include "core/account_settings.h"
#include "core/session_ref.h"
#include "core/session_socket.h"
#include "link/game_link.h"
#include "link/game_login.h"
#include "platform/message_box.h"

namespace {

// A row handed to the hosting server stays with it until "停止托管" takes it back.
bool RefuseHostedRow(int32_t row) {
  // Only the hosted state is refused. The box is shown here, and returning true tells the caller
  // to stop.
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
  // An already running row gets neither a state change nor another automation pass.
  if (state == kRunStateRunning) return;
  // Only a disconnected row reloads its auto-reconnect switch from the settings file.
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

std::function<void(std::string_view url)> g_open_web_page;

namespace {

// A session the list still holds and that is not on its way out.
bool Listed(const AccountSession& session) {
  return !session.removed && IndexOfSession(session) != 0;
}

bool IsWebAddress(std::string_view url) {
  const auto starts = [url](std::string_view scheme) {
    if (url.size() <= scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      const char c = url[i];
      const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      if (lower != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

}  // namespace

void RefreshAccount(AccountSession& session) {
  if (!Listed(session)) return;
  RefreshPlayer(session);
}

void ReenterGame(AccountSession& session) {
  // The hosting server plays a hosted account: a login here would put it in the game twice.
  if (!Listed(session) || RefuseHostedRow(IndexOfSession(session))) return;
  // A reconnect already in progress is reported in the log, and no second one is started.
  if (session.connection.reconnecting) {
    LogAccountLine(session, 1, "->正在重新连接，请稍候");
    return;
  }
  session.settings.auto_reconnect = ReadAutoReconnectSetting(session);
  // The state is read before the call, so a row that was disconnected can be set running
  // afterwards.
  const std::string before = RowState(IndexOfSession(session));
  SessionRef ref(session);
  const int32_t reconnected = ReconnectAccount(session);
  // The session may be destroyed during the reconnect; once ref reports it gone, the session must
  // not be touched.
  if (ref.Gone()) return;
  const int32_t row = IndexOfSession(session);
  if (row == 0) return;
  if (reconnected) {
    if (before == kRunStateDisconnected) SetRowState(row, kRunStateRunning);
  } else {
    // A failed reconnect lets the game socket go, whatever the row's state was.
    DetachGameSocket(session);
  }
}

void OpenWebGame(AccountSession& session) {
  if (!Listed(session)) return;
  if (session.settings.auto_reconnect) session.settings.auto_reconnect = 0;
  if (!IsWebAddress(session.connection.game_url)) {
    LogAccountLine(session, 1, "->游戏地址无效，未打开");
    return;
  }
  // The hook is copied before the test, so an unset g_open_web_page does nothing.
  if (auto open = g_open_web_page) open(session.connection.game_url);
}

void LeaveGame(AccountSession& session) {
  if (!Listed(session)) return;
  RemoveAccount(IndexOfSession(session));
}
