#include "core/account_list.h"

#include <algorithm>

#include "core/account_list_model.h"
#include "core/game_clock.h"
#include "core/session_socket.h"
#include "platform/wait_pumping.h"

std::vector<std::shared_ptr<AccountSession>> g_sessions;
int32_t g_selected_account = 0;

namespace {

constexpr int kRemoveWaitMs = 1000;

int32_t SessionCount() { return static_cast<int32_t>(g_sessions.size()); }

// A login of an account that is still listed brings a fresh game page and cookies; the old
// link data may be stale (the reason for the new login).
void TakeOverLinkData(AccountSession& listed, const AccountSession& fresh) {
  listed.connection.host = fresh.connection.host;
  listed.connection.port = fresh.connection.port;
  listed.connection.login_params = fresh.connection.login_params;
  listed.connection.cookies = fresh.connection.cookies;
  listed.connection.game_url = fresh.connection.game_url;
  listed.connection.base_url = fresh.connection.base_url;
  listed.account.game_server_id = fresh.account.game_server_id;
  listed.account.platform = fresh.account.platform;
}

}  // namespace

int32_t AddSession(AccountSession& session) {
  for (int32_t i = 0; i < SessionCount(); ++i) {
    AccountSession& listed = *g_sessions[static_cast<size_t>(i)];
    if (!listed.removed && listed.connection.account_key == session.connection.account_key) {
      TakeOverLinkData(listed, session);
      return i + 1;
    }
  }
  AccountListModel& rows = AccountListRows();
  rows.Append({session.connection.account_key, kRunStatePaused,
               std::to_string(kStartCountdownSeconds)});
  rows.SetCurrentRow(rows.Count() - 1);
  ResetSessionLists(session);
  auto stored = std::make_shared<AccountSession>(session);
  stored->removed = false;
  // Waits belong to the routines of the record they were armed on.
  stored->connection.reply_waits.clear();
  stored->activity.war_cd_queries.clear();
  stored->running_features.clear();
  // Its values were just set and its load asks for the day's lists: today's blocks are done.
  const int64_t now = SessionNowSeconds(*stored);
  stored->last_reset_day = ResetDayAt(now);
  stored->last_noon_day = NoonDayAt(now);
  g_sessions.push_back(std::move(stored));
  return SessionCount();
}

void RemoveAccount(int32_t n) {
  if (!IsValidAccountIndex(n)) return;
  std::shared_ptr<AccountSession> session = g_sessions[static_cast<size_t>(n - 1)];
  if (session->removed) return;
  session->removed = true;
  // Before the wait: no event of its link reaches the session any more.
  DetachGameSocket(*session);
  // Its suspended routines see it gone and unwind; their SessionRefs keep the record until the
  // last of them has returned.
  WakeWaits();
  WaitPumping(kRemoveWaitMs);

  // Other sessions may have come or gone meanwhile: find this one again, and move the selected
  // index only now, when the list really changes.
  auto it = std::find(g_sessions.begin(), g_sessions.end(), session);
  if (it == g_sessions.end()) return;
  const int32_t index = static_cast<int32_t>(it - g_sessions.begin()) + 1;
  g_sessions.erase(it);
  AccountListModel& rows = AccountListRows();
  rows.Remove(index - 1);
  rows.SetCurrentRow(index - 1 < rows.Count() ? index - 1 : -1);
  if (index < g_selected_account) --g_selected_account;
  if (g_selected_account > SessionCount()) g_selected_account = 0;
}

int32_t IsValidAccountIndex(int32_t n) { return n >= 1 && n <= SessionCount() ? 1 : 0; }

int32_t FindSessionByName(std::string_view key) {
  for (int32_t i = 0; i < SessionCount(); ++i) {
    const AccountSession& s = *g_sessions[static_cast<size_t>(i)];
    if (!s.removed && s.connection.account_key == key) return i + 1;
  }
  return 0;
}

int32_t IsAccountRunning(int32_t n) { return RowState(n) == kRunStateRunning ? 1 : 0; }

int32_t IndexOfSession(const std::shared_ptr<AccountSession>& session) {
  auto it = std::find(g_sessions.begin(), g_sessions.end(), session);
  return it == g_sessions.end() ? 0 : static_cast<int32_t>(it - g_sessions.begin()) + 1;
}

AccountSession* SessionAt(int32_t n) {
  return IsValidAccountIndex(n) ? g_sessions[static_cast<size_t>(n - 1)].get() : nullptr;
}

std::shared_ptr<AccountSession> SharedSessionAt(int32_t n) {
  return IsValidAccountIndex(n) ? g_sessions[static_cast<size_t>(n - 1)] : nullptr;
}

std::string RowState(int32_t n) {
  const AccountListModel& rows = AccountListRows();
  return n >= 1 && n <= rows.Count() ? rows.At(n - 1).state : std::string();
}

std::string RowTime(int32_t n) {
  const AccountListModel& rows = AccountListRows();
  return n >= 1 && n <= rows.Count() ? rows.At(n - 1).time : std::string();
}

void SetRowState(int32_t n, std::string_view state) {
  AccountListRows().SetState(n - 1, std::string(state));
}

void SetRowTime(int32_t n, std::string_view time) {
  AccountListRows().SetTime(n - 1, std::string(time));
}

int32_t CurrentAccountRow() { return AccountListRows().CurrentRow() + 1; }

void ReleaseAllSessions() {
  for (const auto& s : g_sessions) {
    s->removed = true;
    DetachGameSocket(*s);
  }
  WakeWaits();
  g_sessions.clear();
  AccountListRows().Clear();
  g_selected_account = 0;
}

int32_t IndexOfSession(const AccountSession& session) {
  for (size_t i = 0; i < g_sessions.size(); ++i)
    if (g_sessions[i].get() == &session) return static_cast<int32_t>(i) + 1;
  return 0;
}
