#include "hosting/hosting_commands.h"

#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/account_settings.h"
#include "core/app_record.h"
#include "core/session_ref.h"
#include "core/session_socket.h"
#include "hosting/hosting_link.h"
#include "platform/json.h"
#include "platform/message_box.h"
#include "platform/wait_pumping.h"

HostingEntryHooks g_hosting_entry_hooks;

namespace {

void Warn(std::string_view text) { MessageBox::Show(text, "提示", MessageIcon::kWarning); }

void RaisePanel() {
  if (g_hosting_entry_hooks.set_panel_height) {
    g_hosting_entry_hooks.set_panel_height(kHostingPanelHeight);
  }
}

// The server's next reply answers the waiting hand-over: another request now would take it.
bool RefuseWhileHandOverWaits() {
  if (!HandOverAwaitingAnswer()) return false;
  Warn("正在等待托管服务器回复，请稍候");
  return true;
}

// The checks both commands make; true when the command may go on.
bool CheckHostingRow(AccountSession* session, const char* no_row, const char* state,
                     const char* wrong_state) {
  RaisePanel();
  const int32_t row = session ? IndexOfSession(*session) : 0;
  if (row == 0 || session->removed) {
    Warn(no_row);
    return false;
  }
  if (RowState(row) != state) {
    Warn(wrong_state);
    return false;
  }
  if (g_app.hosting_host.empty()) {
    if (g_hosting_entry_hooks.show_panel) g_hosting_entry_hooks.show_panel();
    Warn("请选择托管服务器");
    return false;
  }
  return !RefuseWhileHandOverWaits();
}

}  // namespace

std::string BuildHostingScript(const AccountSession& session) {
  Json script = Json::NewObject();
  json_object_object_add(script.get(), "自动签到",
                         json_object_new_boolean(session.settings.auto_zone_sign_in != 0));
  Json root = Json::NewObject();
  json_object_object_add(root.get(), "jb", script.release());
  return root.ToString();
}

int32_t SendHostingStart(const AccountSession& session) {
  const GameConnection& c = session.connection;
  const std::string payload =
      c.account_key + "|" + c.game_url + "|" + c.cookies + "|" + BuildHostingScript(session);
  return SendHostingMessage("login2", payload, g_app.hosting_key, 1);
}

int32_t SendHostingStop(const AccountSession& session) {
  const GameConnection& c = session.connection;
  return SendHostingMessage("off", c.account_key + "|" + c.game_url, g_app.hosting_key, 1);
}

void ReportHandOverFailure(const std::string& account_key, const std::string& reason,
                           const std::string& box_reason) {
  LogAccountLine(AccountSession(), 0, account_key + "：托管失败：" + reason);
  Warn(account_key + "：托管失败\r\n" + box_reason);
}

void OnHostingMenu(AccountSession* session) {
  if (!CheckHostingRow(session, "请选择要托管的帐号", kRunStateStopped,
                       "请先停止工作，否则会导致惩罚")) {
    return;
  }
  SessionRef ref(*session);
  const MessageAnswer answer =
      MessageBox::Show("是否已经设置脚本？？？\r\n若未设置脚本将使用默认脚本！", "提示",
                       MessageIcon::kQuestion, MessageButtons::kOkCancel);
  if (answer != MessageAnswer::kOk) return;
  // The box served events: the account may have been removed or started meanwhile, or another
  // hand-over begun.
  if (ref.Gone() || RowState(IndexOfSession(*session)) != kRunStateStopped) return;
  if (RefuseWhileHandOverWaits()) return;
  if (!SendHostingStart(*session)) {
    Warn("发生信息失败");
    return;
  }
  const std::string key = session->connection.account_key;
  const std::shared_ptr<HandOverWait> wait = ExpectHandOverAnswer(key);
  if (g_hosting_entry_hooks.enable_hosting_button) g_hosting_entry_hooks.enable_hosting_button(false);
  WaitPumpingUntil([&] { return wait->answer != HandOverAnswer::kWaiting; }, kHandOverAnswerMs);
  if (IsQuitting()) return;
  switch (wait->answer) {
    case HandOverAnswer::kAccepted:
      break;
    case HandOverAnswer::kRefused:
      return;  // reported with the server's reply, in its turn
    case HandOverAnswer::kLinkClosed:
      ReportHandOverFailure(key, "托管服务器断开了连接", "托管服务器断开了连接");
      return;
    case HandOverAnswer::kWaiting:
      ReportHandOverFailure(key, "托管服务器没有回复", "托管服务器没有回复");
      return;
  }
  const int32_t row = IndexOfSession(*session);
  if (ref.Gone() || row == 0) return;
  // Whatever the row read meanwhile: the hosting server plays the account from now on.
  SetRowState(row, kRunStateHosted);
  // The hosting server plays the account now: its link here goes, and with it every request
  // (the day's blocks wait for the link "重进游戏" opens once the account is taken back). The
  // row's state keeps the account from reconnecting; its "掉线重连" stays the user's.
  DetachGameSocket(*session);
}

void OnStopHostingMenu(AccountSession* session) {
  if (!CheckHostingRow(session, "请选择要停止托管的帐号", kRunStateHosted,
                       "未托管的帐号，不能停止")) {
    return;
  }
  SessionRef ref(*session);
  if (!SendHostingStop(*session)) return;
  const int32_t row = IndexOfSession(*session);
  if (ref.Gone() || row == 0 || RowState(row) != kRunStateHosted) return;
  SetRowState(row, kRunStateStopped);
}
