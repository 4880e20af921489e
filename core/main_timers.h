#pragma once
// The main window's timers that drive the game work, as the routines of the core see them. The
// window creates the timers and registers them here; their ticks run the routines installed in
// g_main_timer_ticks (none installed: a tick does nothing).
//
//   "执行时钟"  1000 ms   execute: stopped while its tick runs, re-armed to 1000 ms afterwards
//   "跑秒时钟"  1000 ms   second: must never wait, since it counts every reply wait down
//   "五分时钟"  idle      cycle: the automation cycle stops and re-arms it itself
//   "脉冲时钟"  40000 ms  pulse: the keep-alive; its routine skips a tick while one runs
//
// The execute, cycle and pulse routines wait for replies, so the window posts them instead of
// running them inside the timer's slot.
#include <functional>
#include <string>

class QTimer;

struct MainTimerTicks {
  std::function<void()> execute;
  std::function<void()> second;
  std::function<void()> cycle;
  std::function<void()> pulse;
};
extern MainTimerTicks g_main_timer_ticks;

// The text of the window's cycle box "周期框" (minutes between passes); without a window, "1".
extern std::function<std::string()> g_cycle_minutes_text;
std::string CycleMinutesText();

enum class MainTimerId { kExecute, kSecond, kCycle, kPulse };

inline constexpr int kExecuteTimerMs = 1000;
inline constexpr int kSecondTimerMs = 1000;
inline constexpr int kPulseTimerMs = 40000;

// The window's timer, or nullptr to forget it (the window closes).
void RegisterMainTimer(MainTimerId id, QTimer* timer);
// Nothing happens while the timer is not registered.
void StopMainTimer(MainTimerId id);
// A period below 1 ms counts as 1 ms: a Qt timer of 0 ms would fire without pause.
void ArmMainTimer(MainTimerId id, int milliseconds);
bool MainTimerActive(MainTimerId id);
