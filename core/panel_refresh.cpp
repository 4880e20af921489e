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

void ShowPartnerList(AccountSession& session) { Call(g_panel_refreshers.partner_list, session); }

void ShowBackpack(AccountSession& session) { Call(g_panel_refreshers.backpack, session); }

void ShowEquipmentList(AccountSession& session) {
  Call(g_panel_refreshers.equipment_list, session);
}

void ShowHerbGarden(AccountSession& session) { Call(g_panel_refreshers.herb_garden, session); }

void ShowResearchList(AccountSession& session) { Call(g_panel_refreshers.research_list, session); }
