/*
 * Collects the reply dispatchers of every handled game module into one constant table and
 * registers them with the core routing in a single pass. Each entry pairs a module name string
 * with that module's Dispatch function, which takes the session, the action name and the decoded
 * reply and picks a handler by action. Four of the 38 entries, Player, MultipleMission, WorldBoss
 * and HeroesWar, also name a panel function from core/panel_refresh.h. Adding a module takes its
 * header include here and one table entry.
 */
#include "replies/reply_routes.h"

#include "core/panel_refresh.h"
#include "core/reply_dispatch.h"
#include "replies/character/deploy_replies.h"
#include "replies/character/faction_replies.h"
#include "replies/character/farm_replies.h"
#include "replies/character/fate_replies.h"
#include "replies/character/friend_replies.h"
#include "replies/character/item_replies.h"
#include "replies/character/mission_replies.h"
#include "replies/character/multiple_mission_replies.h"
#include "replies/character/notify_replies.h"
#include "replies/character/partners_replies.h"
#include "replies/character/player_replies.h"
#include "replies/character/quest_replies.h"
#include "replies/character/research_replies.h"
#include "replies/character/role_replies.h"
#include "replies/character/town_replies.h"
#include "replies/character/training_replies.h"
#include "replies/character/travel_event_replies.h"
#include "replies/events/assistant_replies.h"
#include "replies/events/get_peach_replies.h"
#include "replies/events/hero_mission_replies.h"
#include "replies/events/heroes_war_replies.h"
#include "replies/events/mission_box_replies.h"
#include "replies/events/mission_practice_replies.h"
#include "replies/events/pet_animal_replies.h"
#include "replies/events/plant_replies.h"
#include "replies/events/qzone_replies.h"
#include "replies/events/roll_cake_replies.h"
#include "replies/events/send_flower_replies.h"
#include "replies/events/special_partner_replies.h"
#include "replies/events/super_sport_replies.h"
#include "replies/events/take_bible_replies.h"
#include "replies/events/tower_replies.h"
#include "replies/events/treasure_hunt_replies.h"
#include "replies/events/world_boss_replies.h"
#include "replies/events/world_war_replies.h"
#include "replies/events/worship_mars_replies.h"
#include "replies/events/yellow_gift_replies.h"
#include "replies/events/zodiac_replies.h"

namespace {

// The modules whose replies the program handles, with their dispatchers and the panel each
// redraws for the selected account; every other module (chat among them) is decoded and dropped.
const ModuleRoute kModuleRoutes[] = {
    {"Mod_Player_Base", &DispatchPlayerReply, &ShowAccountInfo},
    {"Mod_Town_Base", &DispatchTownReply},
    {"Mod_Item_Base", &DispatchItemReply},
    {"Mod_Quest_Base", &DispatchQuestReply},
    {"Mod_Mission_Base", &DispatchMissionReply},
    {"Mod_Role_Base", &DispatchRoleReply},
    {"Mod_Research_Base", &DispatchResearchReply},
    {"Mod_Partners_Base", &DispatchPartnersReply},
    {"Mod_Friend_Base", &DispatchFriendReply},
    {"Mod_Faction_Base", &DispatchFactionReply},
    {"Mod_Deploy_Base", &DispatchDeployReply},
    {"Mod_Training_Base", &DispatchTrainingReply},
    {"Mod_Farm_Base", &DispatchFarmReply},
    {"Mod_MultipleMission_Base", &DispatchMultipleMissionReply, &ShowMultipleMissionTime},
    {"Mod_Notify_Base", &DispatchNotifyReply},
    {"Mod_TravelEvent_Base", &DispatchTravelEventReply},
    {"Mod_Fate_Base", &DispatchFateReply},
    {"Mod_WorldBoss_Base", &DispatchWorldBossReply, &ShowWorldBossStatus},
    {"Mod_MissionPractice_Base", &DispatchMissionPracticeReply},
    {"Mod_SuperSport_Base", &DispatchSuperSportReply},
    {"Mod_TakeBible_Base", &DispatchTakeBibleReply},
    {"Mod_SendFlower_Base", &DispatchSendFlowerReply},
    {"Mod_Tower_Base", &DispatchTowerReply},
    {"Mod_HeroMission_Base", &DispatchHeroMissionReply},
    {"Mod_RollCake_Base", &DispatchRollCakeReply},
    {"Mod_GetPeach_Base", &DispatchGetPeachReply},
    {"Mod_WorshipMars_Base", &DispatchWorshipMarsReply},
    {"Mod_HeroesWar_Base", &DispatchHeroesWarReply, &ShowHeroesWarTime},
    {"Mod_Zodiac_Base", &DispatchZodiacReply},
    {"Mod_PetAnimal_Base", &DispatchPetAnimalReply},
    {"Mod_Assistant_Base", &DispatchAssistantReply},
    {"Mod_YellowGift_Base", &DispatchYellowGiftReply},
    {"Mod_SpecialPartner_Base", &DispatchSpecialPartnerReply},
    {"Mod_TreasureHunt_Base", &DispatchTreasureHuntReply},
    {"Mod_MissionBox_Base", &DispatchMissionBoxReply},
    {"Mod_WorldWar_Base", &DispatchWorldWarReply},
    {"Mod_Qzone_Base", &DispatchQzoneReply},
    {"Mod_Plant_Base", &DispatchPlantReply},
};

}  // namespace

// Walks kModuleRoutes in table order and passes each entry to RegisterModuleRoute. The table is a
// namespace-scope constant with static storage, so it is fully built before this runs and outlives
// every registration.
void RegisterReplyDispatchers() {
  // Routes are handed over one at a time by const reference, so the core sees them in the order
  // the table lists them, Mod_Player_Base first and Mod_Plant_Base last.
  for (const ModuleRoute& route : kModuleRoutes) RegisterModuleRoute(route);
}
