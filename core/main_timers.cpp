#include "core/main_timers.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>

MainTimerTicks g_main_timer_ticks;
std::function<std::string()> g_cycle_minutes_text;

std::string CycleMinutesText() { return g_cycle_minutes_text ? g_cycle_minutes_text() : "1"; }

namespace {

std::array<QPointer<QTimer>, 4> g_timers;

QTimer* Timer(MainTimerId id) { return g_timers[static_cast<size_t>(id)].data(); }

}  // namespace

void RegisterMainTimer(MainTimerId id, QTimer* timer) { g_timers[static_cast<size_t>(id)] = timer; }

void StopMainTimer(MainTimerId id) {
  if (QTimer* t = Timer(id)) t->stop();
}

void ArmMainTimer(MainTimerId id, int milliseconds) {
  if (QTimer* t = Timer(id)) t->start(std::max(milliseconds, 1));
}

bool MainTimerActive(MainTimerId id) {
  QTimer* t = Timer(id);
  return t && t->isActive();
}
