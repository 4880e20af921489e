#pragma once
// The listed sessions and the account-list rows that show them, moved in step: row n shows
// session n (both counted from 1 here). AddSession and RemoveAccount are the only routines that
// add or drop a session with its row.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/account_session.h"

// Run states, the texts of the "状态" column.
inline constexpr char kRunStatePaused[] = "暂停运行";
inline constexpr char kRunStateRunning[] = "正常运行";
inline constexpr char kRunStateStopped[] = "停止工作";
inline constexpr char kRunStateDisconnected[] = "连接断开";
inline constexpr char kRunStateHosted[] = "离线托管";
// The start countdown a new or paused row begins with, in seconds.
inline constexpr int32_t kStartCountdownSeconds = 180;

// In row order. Shared, so that a routine waiting on a session keeps its memory valid after the
// session was removed (see SessionRef).
extern std::vector<std::shared_ptr<AccountSession>> g_sessions;
// The session the settings window, the panels and the quest-only mode work on; 0 for none.
extern int32_t g_selected_account;

// Lists a session a login path built and returns the index the login goes on with. When a live
// session with the same account key is listed already, that one is returned and keeps its
// lists, settings and row, but takes over the fresh link data of this login (host, port, login
// parameters, cookies, game and base addresses, game server id, platform). Otherwise the lists
// of `session` are reset, a copy of it is appended with a row ("暂停运行", "180"), and that row
// becomes current.
int32_t AddSession(AccountSession& session);

// Drops session n with its row: it is marked removed at once (so every wait on it ends) and its
// game socket is disconnected and let go, the program waits one second serving events, and then the session, wherever it is by then, leaves
// the list. g_selected_account keeps naming the same session, or 0 when none is left at its
// place; the row now at the removed row's place becomes current. Does nothing for an index
// outside the list or a session whose removal is already under way.
void RemoveAccount(int32_t n);

// 1 when 1 <= n <= the number of sessions.
int32_t IsValidAccountIndex(int32_t n);
// The first live session whose account key equals key byte for byte; 0 for none.
int32_t FindSessionByName(std::string_view key);
// 1 when row n reads "正常运行".
int32_t IsAccountRunning(int32_t n);

// Where that session is listed now (counted from 1), 0 when it is not.
int32_t IndexOfSession(const std::shared_ptr<AccountSession>& session);
int32_t IndexOfSession(const AccountSession& session);

// Session n, or nullptr for an index outside the list.
AccountSession* SessionAt(int32_t n);
// The same, shared: for a caller that keeps it across a wait.
std::shared_ptr<AccountSession> SharedSessionAt(int32_t n);

// The "状态" and "时间" texts of row n (empty for an index outside the list).
std::string RowState(int32_t n);
std::string RowTime(int32_t n);
void SetRowState(int32_t n, std::string_view state);
void SetRowTime(int32_t n, std::string_view time);
// The list's current row counted from 1, 0 for none.
int32_t CurrentAccountRow();

// Drops every session and row at once (program exit), marking each removed first.
void ReleaseAllSessions();
