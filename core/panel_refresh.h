#pragma once
// The main window's redraws that the reply dispatch and the login's data load ask for. The
// window installs them; until it does (and in programs without a window) they do nothing.
#include <functional>

struct AccountSession;

struct PanelRefreshers {
  std::function<void(AccountSession&)> account_info;
  std::function<void(AccountSession&)> multiple_mission_time;
  std::function<void(AccountSession&)> world_boss_status;
  std::function<void(AccountSession&)> heroes_war_time;
  std::function<void(AccountSession&)> receivable_quest_list;
  // The quest list view filled with the player's own quests (FillAcceptedQuestList).
  std::function<void(AccountSession&)> accepted_quest_list;
  std::function<void(AccountSession&)> partner_list;
  std::function<void(AccountSession&)> backpack;
  std::function<void(AccountSession&)> equipment_list;
  std::function<void(AccountSession&)> herb_garden;
  std::function<void(AccountSession&)> research_list;
};
extern PanelRefreshers g_panel_refreshers;

// The information panel with this session's character.
void ShowAccountInfo(AccountSession& session);
// The team-dungeon time label.
void ShowMultipleMissionTime(AccountSession& session);
// The world boss's time and life.
void ShowWorldBossStatus(AccountSession& session);
// The heroes-war time label.
void ShowHeroesWarTime(AccountSession& session);
// The quest list view "任务_列表框" with the quests this session can accept.
void FillReceivableQuestList(AccountSession& session);
// The same with the player's own quests; the login's data load shows them too.
void FillAcceptedQuestList(AccountSession& session);
// The partner list and the two partner combos, from the session's roles.
void ShowPartnerList(AccountSession& session);
// The backpack gauge and list.
void ShowBackpack(AccountSession& session);
void ShowEquipmentList(AccountSession& session);
void ShowHerbGarden(AccountSession& session);
void ShowResearchList(AccountSession& session);
