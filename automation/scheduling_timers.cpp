#include "automation/scheduling_timers.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <string>

#include "core/account_list.h"
#include "core/account_list_model.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/main_timers.h"
#include "core/request_routine.h"
#include "link/game_link.h"
#include "platform/fiber.h"
#include "platform/gbk_text.h"
#include "platform/wait_pumping.h"
#include "requests/player_requests.h"

AutomationHooks g_automation_hooks;

namespace {

bool g_execute_tick_running = false;
bool g_pulse_tick_running = false;
bool g_cycle_posted = false;

class TickScope {
 public:
  explicit TickScope(bool& running) : running_(running) { running_ = true; }
  ~TickScope() { running_ = false; }
  TickScope(const TickScope&) = delete;
  TickScope& operator=(const TickScope&) = delete;

 private:
  bool& running_;
};

void CountSessionDown(AccountSession& session) {
  GameConnection& c = session.connection;
  // Only a clock the server told runs on; an unknown one stays unknown until it tells.
  if (c.server_time) ++*c.server_time;
  if (c.wait_countdown > 0) --c.wait_countdown;
  CountReplyWaitsDown(session);
  for (size_t i = 0; i < Countdowns::kCount; ++i) {
    const auto slot = static_cast<CountdownSlot>(i);
    int32_t& value = session.countdowns.values[i];
    if (slot == CountdownSlot::mission_war) continue;  // its mission fight polls it
    if (slot == CountdownSlot::watchdog) {
      if (value > 0) ++value;
    } else if (value > 0) {
      --value;
    }
  }
  for (FarmlandEntry& land : session.farmlands)
    if (land.seconds_left >= 1) --land.seconds_left;
}

// A keep-alive cannot go out while the link is being opened or replaced, and arming the
// watchdog then would have the execute timer replace a link that is only just up. Every other
// session is pinged whatever its link state says: a link that failed half-way open must still
// arm the watchdog, or nothing would ever move it again.
bool TakesKeepAlive(const AccountSession& session) {
  const GameConnection& c = session.connection;
  return !session.removed && !c.reconnecting && !c.opening;
}

void RunTimedActivity(const std::function<void(AccountSession&)>& hook, AccountSession& session) {
  if (auto run = hook) run(session);
}

bool AnyWorldBossEnabled(const AccountSettings& settings) {
  for (int32_t on : settings.world_boss_enabled)
    if (on) return true;
  return false;
}

// One account's share of an execute tick, in a fiber of its own; while it runs, the next ticks
// leave the account's timed activities alone.
void RunTimedActivities(const std::shared_ptr<AccountSession>& session) {
  FeatureGuard guard(*session, "timed_activities");
  if (!guard || session->removed) return;
  // Each condition is read afresh: the routine before may have changed it, or stopped,
  // paused or removed the account.
  auto still_running = [&] {
    return !session->removed && !IsQuitting() &&
           RowState(IndexOfSession(*session)) == kRunStateRunning;
  };
  if (AnyWorldBossEnabled(session->settings) &&
      session->countdowns[CountdownSlot::world_boss] == 0)
    RunTimedActivity(g_automation_hooks.world_boss, *session);
  if (!still_running()) return;
  if (session->settings.auto_multiple_mission &&
      session->countdowns[CountdownSlot::team_dungeon] == 0)
    RunTimedActivity(g_automation_hooks.multiple_mission, *session);
  if (!still_running()) return;
  if (session->settings.auto_heroes_war && session->countdowns[CountdownSlot::heroes_war] == 0)
    RunTimedActivity(g_automation_hooks.heroes_war, *session);
}

void SendKeepAlive(const std::shared_ptr<AccountSession>& session) {
  FeatureGuard guard(*session, "keep_alive");
  if (guard && TakesKeepAlive(*session)) Player_server_time(*session);
}

}  // namespace

void OnExecuteTimer() {
  if (g_execute_tick_running) return;
  TickScope scope(g_execute_tick_running);
  // Every account's routines run in a fiber of their own: the tick only starts them, so no
  // account waits for another's.
  const int32_t count = static_cast<int32_t>(g_sessions.size());
  for (int32_t n = 1; n <= count; ++n) {
    if (IsQuitting() || !IsValidAccountIndex(n)) break;
    if (RowState(n) != kRunStateRunning) continue;
    std::shared_ptr<AccountSession> session = g_sessions[static_cast<size_t>(n - 1)];
    if (session->removed) continue;
    if (session->countdowns[CountdownSlot::watchdog] >= kWatchdogLimitSeconds) {
      StartFiber([session] { ReconnectAccount(*session); });
      // The rows after it wait for the next tick.
      break;
    }
    StartFiber([session] { RunTimedActivities(session); });
  }
}

void OnSecondTimer() {
  // Nothing here waits, so the lists cannot change under the walks.
  for (const auto& session : g_sessions) CountSessionDown(*session);

  const int32_t rows = static_cast<int32_t>(AccountListRows().Count());
  for (int32_t n = 1; n <= rows; ++n) {
    if (GbkFind(RowState(n), kRunStatePaused) == std::string::npos) continue;
    const int32_t left = TextToInt32(RowTime(n));
    if (left > 0) {
      SetRowTime(n, std::to_string(left - 1));
      continue;
    }
    SetRowState(n, kRunStateRunning);
    SetRowTime(n, "");
    if (AccountSession* session = SessionAt(n)) session->connection.link_state = "on";
    PostAutomationCycle();
  }
}

void OnPulseTimer() {
  if (g_pulse_tick_running) return;
  TickScope scope(g_pulse_tick_running);
  // Each keep-alive goes out in a fiber of its own, so all of them leave with the tick. By
  // position, re-reading the list after each start: a start runs until its first wait, and
  // whatever it did may have changed the list.
  for (size_t i = 0; i < g_sessions.size(); ++i) {
    if (IsQuitting()) break;
    std::shared_ptr<AccountSession> session = g_sessions[i];
    if (TakesKeepAlive(*session)) StartFiber([session] { SendKeepAlive(session); });
  }
}

void PostAutomationCycle() {
  QCoreApplication* app = QCoreApplication::instance();
  if (g_cycle_posted || !app) return;
  g_cycle_posted = true;
  QMetaObject::invokeMethod(
      app,
      [] {
        g_cycle_posted = false;
        if (auto cycle = g_main_timer_ticks.cycle) cycle();
      },
      Qt::QueuedConnection);
}

void InstallSchedulingTimers() {
  g_main_timer_ticks.execute = OnExecuteTimer;
  g_main_timer_ticks.second = OnSecondTimer;
  g_main_timer_ticks.pulse = OnPulseTimer;
}
