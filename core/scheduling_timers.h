#pragma once
// The ticks of the main window's timers that drive the game work of every account:
//   "执行时钟" (1000 ms)  OnExecuteTimer: reconnects a running account whose keep-alive went
//                        unanswered, else starts the world boss, team dungeon and heroes war;
//   "跑秒时钟" (1000 ms)  OnSecondTimer: the program's clock: server clocks, reply waits, the
//                        keep-alive watchdogs, the countdowns and the paused rows' start;
//   "脉冲时钟" (40000 ms) OnPulseTimer: the keep-alive request of every session.
//
// How the window calls them. Qt never re-enters a running timer slot and a timer slot must never
// wait, while OnExecuteTimer and OnPulseTimer wait for replies (and their waits serve every other
// event, these timers included):
//   - "执行时钟": the slot stops the timer and posts (Qt::QueuedConnection) a call that runs
//     OnExecuteTimer and then starts the timer again with its 1000 ms, so that the next tick
//     comes a full period after this one ended;
//   - "跑秒时钟": the slot calls OnSecondTimer itself; it never waits, and it must keep ticking
//     while the others wait, since it is what ends their waits;
//   - "脉冲时钟": the slot posts OnPulseTimer; a tick that falls due while the previous one still
//     waits does nothing.
// ConnectSchedulingTimers wires the window's three timers in exactly this way. Each routine is
// also safe to call from inside another's wait: a nested execute or pulse tick returns at once.
#include <functional>

class QTimer;
struct AccountSession;

void OnExecuteTimer();
void OnSecondTimer();
void OnPulseTimer();

// Wires the timers' timeouts as described above (any of them may be nullptr). The window keeps
// the timers and sets their periods; a timer destroyed meanwhile is not touched again.
void ConnectSchedulingTimers(QTimer* execute, QTimer* second, QTimer* pulse);

// The automation the timers start. Until the automation is installed they do nothing.
struct AutomationHooks {
  std::function<void()> automation_cycle;                 // RunAutomationCycle
  std::function<void(AccountSession&)> world_boss;        // RunWorldBoss
  std::function<void(AccountSession&)> multiple_mission;  // RunMultipleMission
  std::function<void(AccountSession&)> heroes_war;        // RunHeroesWar
};
extern AutomationHooks g_automation_hooks;

// Posts one pass of the automation cycle; further requests before it has started join it.
void PostAutomationCycle();

// The keep-alive watchdog value at which the execute timer reconnects a running account.
inline constexpr int kWatchdogLimitSeconds = 30;
