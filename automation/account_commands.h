#pragma once
// The account menu's work commands on one account, without the window: each sets the row, its
// "时间" column and the link state; start then asks for an automation pass.
#include <functional>
#include <string_view>

struct AccountSession;

// The three work commands and "重进游戏" refuse a row in "离线托管" with the box "请先停止托管"
// and change nothing.
// "开始工作": nothing for a row that reads "正常运行"; a "连接断开" row first takes its
// auto-reconnect switch back from the settings file. The row becomes "正常运行" with an empty
// countdown, the link state "on", and a pass is asked for (it does not reconnect by itself:
// the keep-alive watchdog does once the link stays silent).
void StartWork(AccountSession& session);
// "暂停工作": "暂停运行" with the countdown "180", link state "off"; the second timer starts the
// account again when the countdown has run out.
void PauseWork(AccountSession& session);
// "停止工作": "停止工作" with the countdown "0", link state "off".
void StopWork(AccountSession& session);

// "刷新": the player and assistant information again, then the panel shows this account, also
// when a request failed. Nothing once the session is gone.
void RefreshAccount(AccountSession& session);
// "重进游戏": takes the auto-reconnect switch back from the settings file and reconnects; a row
// that read "连接断开" before becomes "正常运行", any other keeps its state; a failed reconnect
// lets the socket go. Refused, with nothing changed, while a reconnect of the account runs.
void ReenterGame(AccountSession& session);
// "打开网页游戏": clears auto-reconnect in memory (the user plays in the browser now) and opens the
// game page, an http or https address only, through g_open_web_page.
void OpenWebGame(AccountSession& session);
// "退出游戏": removes the account with its row.
void LeaveGame(AccountSession& session);

// Opens an address in the system's browser; the window installs it, tests replace it.
extern std::function<void(std::string_view url)> g_open_web_page;
