#pragma once
// The two hosting commands: hand a stopped account to the chosen hosting server ("login2") and
// take it back ("off"), with the checks in front of them. Every box is titled "提示".
//
// The hand-over is done only when the server accepts the account ("suc_login" or "suc2_login"):
// then the row reads "离线托管" and its own game link is closed (by us, so no reconnect follows),
// and the row's state keeps it from reconnecting, so that this program and the hosting server
// do not take the account from each other; its "掉线重连" setting is left as the user set it.
// Until then, and when the server refuses, closes the link or stays silent for
// kHandOverAnswerMs, the row and the link stay as they were. "停止托管" makes the row
// "停止工作" again; "重进游戏" brings the account back into the game.
#include <cstdint>
#include <functional>
#include <string>

struct AccountSession;

// What the commands and replies change in the window; the main window installs them.
struct HostingEntryHooks {
  std::function<void(int height)> set_panel_height;  // "托管服务器外形框"
  std::function<void()> show_panel;
  std::function<void(bool enabled)> enable_hosting_button;     // "托管按钮"
  std::function<void(bool enabled)> enable_stop_hosting_item;  // the menu's "停止托管"
};
extern HostingEntryHooks g_hosting_entry_hooks;

inline constexpr int kHostingPanelHeight = 96;
// How long a hand-over waits for the server to accept the account.
inline constexpr int kHandOverAnswerMs = 30000;

// "托管至服务器" (and the button "托管按钮") on the session the menu was opened on; nullptr when
// there is no current row. Sends only after the user confirmed, and only while the session is
// still listed with its row reading "停止工作"; then waits for the server's answer (run it in a
// fiber). While one hand-over waits, both commands are refused.
void OnHostingMenu(AccountSession* session);
inline void OnHostingMenu(AccountSession& session) { OnHostingMenu(&session); }
// "停止托管", the same way, for a row reading "离线托管".
void OnStopHostingMenu(AccountSession* session);
inline void OnStopHostingMenu(AccountSession& session) { OnStopHostingMenu(&session); }

// One line and one box: handing `account_key` over failed, for `reason` (the box's text:
// `box_reason`).
void ReportHandOverFailure(const std::string& account_key, const std::string& reason,
                           const std::string& box_reason);

// {"jb":{"自动签到":true}} for an account that signs in, false otherwise.
std::string BuildHostingScript(const AccountSession& session);
// 1 when the frame went out.
int32_t SendHostingStart(const AccountSession& session);
int32_t SendHostingStop(const AccountSession& session);
