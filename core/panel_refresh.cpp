#include "core/panel_refresh.h"

PanelRefreshers g_panel_refreshers;

namespace {

void Call(const std::function<void(AccountSession&)>& refresher, AccountSession& session) {
  // A copy: a redraw may install other refreshers.
  if (auto run = refresher) run(session);
}

}  // namespace

void ShowAccountInfo(AccountSession& session) { Call(g_panel_refreshers.account_info, session); }

void ShowMultipleMissionTime(AccountSession& session) {
  Call(g_panel_refreshers.multiple_mission_time, session);
}

void ShowWorldBossStatus(AccountSession& session) {
  Call(g_panel_refreshers.world_boss_status, session);
}

void ShowHeroesWarTime(AccountSession& session) {
  Call(g_panel_refreshers.heroes_war_time, session);
}

void FillReceivableQuestList(AccountSession& session) {
  Call(g_panel_refreshers.receivable_quest_list, session);
}

void FillAcceptedQuestList(AccountSession& session) {
  Call(g_panel_refreshers.accepted_quest_list, session);
}
