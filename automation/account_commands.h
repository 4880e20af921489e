#pragma once
// The account menu's work commands on one account, without the window: each sets the row, its
// "时间" column and the link state; start then asks for an automation pass.
struct AccountSession;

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
