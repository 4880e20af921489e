#include "automation/automation_cycle.h"

#include "automation/multiple_mission.h"
#include "automation/world_boss.h"
#include "automation/heroes_war.h"
#include "automation/send_flower.h"
#include "automation/claim_rewards.h"
#include "automation/qzone_login_gift.h"
#include "automation/yellow_gift.h"
#include "automation/travel_event.h"
#include "automation/feed_pet_animal.h"
#include "automation/lucky_shop.h"
#include "automation/research_upgrade.h"
#include "automation/faction_incense.h"
#include "automation/worship_mars.h"
#include "automation/fate.h"
#include "automation/herb_garden.h"
#include "automation/get_peach.h"
#include "automation/zodiac.h"
#include "automation/roll_cake.h"
#include "automation/treasure_hunt.h"
#include "automation/take_bible.h"
#include "automation/rob_take_bible.h"
#include "automation/tower.h"
#include "automation/hero_missions.h"
#include "automation/super_sport.h"
#include "automation/quests.h"
#include "automation/mission_practice.h"
#include "automation/material_collection.h"
#include "automation/practice.h"
#include "core/account_session.h"
#include "core/panel_refresh.h"

std::vector<CycleRoutine>& CycleRoutines() {
  static std::vector<CycleRoutine> routines = {
      {"RunMultipleMission", RunMultipleMission},
      {"RunWorldBoss", RunWorldBoss},
      {"RunHeroesWar", RunHeroesWar},
      {"RunSendFlower", RunSendFlower},
      {"RunClaimRewards", RunClaimRewards},
      {"RunQzoneLoginGift", RunQzoneLoginGift},
      {"RunYellowGift", RunYellowGift},
      {"RunTravelEvent", RunTravelEvent},
      {"RunFeedPetAnimal", RunFeedPetAnimal},
      {"RunLuckyShop", RunLuckyShop},
      {"RunResearchUpgrade", RunResearchUpgrade},
      {"RunFactionIncense", RunFactionIncense},
      {"RunWorshipMars", RunWorshipMars},
      {"RunFate", RunFate},
      {"RunHerbGarden", RunHerbGarden},
      {"RunGetPeach", RunGetPeach},
      {"RunZodiac", RunZodiac},
      {"RunRollCake", RunRollCake},
      {"RunTreasureHunt", RunTreasureHunt},
      {"RunTakeBible", RunTakeBible},
      {"RunRobTakeBible", RunRobTakeBible},
      {"RunTower", RunTower},
      {"RunHeroMissions", RunHeroMissions},
      {"RunSuperSport", RunSuperSport},
      {"RunQuests", RunQuests},
      {"RunMissionPractice", RunMissionPractice},
      {"RunMaterialCollection", RunMaterialCollection},
      {"RunPractice", RunPractice},
      {"ShowAccountInfo", [](AccountSession& session) { ShowAccountInfo(session); }},
  };
  return routines;
}

CycleRoutine* FindCycleRoutine(std::string_view name) {
  for (CycleRoutine& routine : CycleRoutines())
    if (routine.name == name) return &routine;
  return nullptr;
}
