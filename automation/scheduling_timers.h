#pragma once
// The ticks of the main window's timers that drive the game work of every account:
//   "执行时钟" (1000 ms)  OnExecuteTimer: reconnects a running account whose keep-alive went
//                        unanswered, else starts the world boss, team dungeon and heroes war;
//   "跑秒时钟" (1000 ms)  OnSecondTimer: the program's clock: server clocks, reply waits, the
//                        keep-alive watchdogs, the countdowns and the paused rows' start;
//   "脉冲时钟" (40000 ms) OnPulseTimer: the keep-alive request of every session.
//
// The window runs them as core/main_timers.h says (InstallSchedulingTimers hands them to it):
// the execute and pulse ticks wait for replies, so their timer slots post them, and the execute
// timer rests while its tick runs; the second tick never waits and runs in its slot, since it is
// what ends the other waits. Each routine is also safe to call from inside another's wait: a
// nested execute or pulse tick returns at once.
#include <functional>

struct AccountSession;

void OnExecuteTimer();
void OnSecondTimer();
void OnPulseTimer();

// Installs the three routines as the ticks of the window's timers (g_main_timer_ticks).
void InstallSchedulingTimers();

// The automation the execute timer starts. Until it is installed it does nothing.
struct AutomationHooks {
  std::function<void(AccountSession&)> world_boss;        // RunWorldBoss
  std::function<void(AccountSession&)> multiple_mission;  // RunMultipleMission
  std::function<void(AccountSession&)> heroes_war;        // RunHeroesWar
};
extern AutomationHooks g_automation_hooks;

// Posts one pass of the automation cycle (the cycle timer's tick, g_main_timer_ticks.cycle);
// further requests before it has started join it.
void PostAutomationCycle();

// The keep-alive watchdog value at which the execute timer reconnects a running account.
inline constexpr int kWatchdogLimitSeconds = 30;
