/*
 * Checks the request routines against a recording sink that stands in for the link. Each routine
 * call hands a frame to the sink, which records it in hex together with the session fields as they
 * stood at that moment. The sink then either zeroes the wait countdown so the routine's wait ends
 * at once, or leaves it for a ReplyWhen timer to clear. kRoutines drives the table tests with one
 * call per routine and the frame, awaited action and countdown it must produce; the other tests
 * cover a missing host, a refused send, what a routine stores around its send, defaults taken from
 * the session or game data, and how long the wait lasts. Each test gets a fresh fixture, which
 * loads the protocol tables, resets the game data and installs the sink; its destructor removes
 * the sink and restores both.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/wait_pumping.h"
#include "requests/faction_requests.h"
#include "requests/farm_requests.h"
#include "requests/fate_requests.h"
#include "requests/friend_requests.h"
#include "requests/get_peach_requests.h"
#include "requests/hero_mission_requests.h"
#include "requests/heroes_war_requests.h"
#include "requests/item_requests.h"
#include "requests/mission_box_requests.h"
#include "requests/mission_practice_requests.h"
#include "requests/mission_requests.h"
#include "requests/multiple_mission_requests.h"
#include "requests/partners_requests.h"
#include "requests/pet_animal_requests.h"
#include "requests/player_requests.h"
#include "requests/quest_requests.h"
#include "requests/qzone_requests.h"
#include "requests/research_requests.h"
#include "requests/role_requests.h"
#include "requests/roll_cake_requests.h"
#include "requests/send_flower_requests.h"
#include "requests/super_sport_requests.h"
#include "requests/take_bible_requests.h"
#include "requests/tower_requests.h"
#include "requests/town_requests.h"
#include "requests/travel_event_requests.h"
#include "requests/treasure_hunt_requests.h"
#include "requests/world_boss_requests.h"
#include "requests/worship_mars_requests.h"
#include "requests/yellow_gift_requests.h"
#include "requests/zodiac_requests.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// What the link saw of one request: the frame and the session as it stood at the send.
struct SentRequest {
  // Hex of the whole frame, bytes separated by single spaces, so a failure prints a readable diff
  // against the expected strings below.
  std::string frame;  // hex
  // Copied at the send, so a test can tell that the routine set the awaited action before handing
  // over the frame, not after.
  std::string awaited_action;
  // The countdown the routine armed before sending, seen before the sink zeroes it; this is what
  // RoutineCase::seconds is checked against.
  int32_t wait_countdown = 0;
  // Lets the enter-town test show that the town is not yet stored when the frame goes out.
  int32_t current_town = 0;
  // Lets the war-cooldown test show that the activity is stored before the send.
  int32_t war_activity = 0;
  // The watchdog countdown slot at the send; the server-time test expects it already armed to 1.
  int32_t watchdog = 0;
  // Wait-clock time of the send in milliseconds, the base from which the wait-length test measures
  // three seconds.
  int64_t at_ms = 0;  // the wait clock
};

// The frames below are worked out by hand from the shipped schema's module and action numbers and
// request field types (4-byte length, module, action, big-endian fields), not by the encoder.
struct RoutineCase {
  // Shown by SCOPED_TRACE, so a failing row names its routine.
  const char* name;
  // Wraps the routine with fixed arguments, so every row can be called the same way; the routine's
  // return value must be 1 for a sent frame.
  int32_t (*call)(AccountSession&);
  // The action name the routine must leave in connection.awaited_action; it can differ from the
  // routine's name, as Player_start_practice awaiting "practice_notify" shows.
  const char* awaited_action;
  // The wait countdown expected at the send; close_multiple_mission arms 1, every other row 10.
  int32_t seconds;
  // Worked example: Town_enter_town(258) gives "00 00 00 06 01 00 00 00 01 02", a length of 6
  // counting the module byte, the action byte and one 4-byte field, which is 0x00000102 = 258.
  const char* frame;
};

// One row per routine; arguments are chosen so their encodings are easy to check, for example
// 70001 as "00 01 11 71", -2 as "FF FF FF FE", and 30401, the town-4 merchant from the fixture's
// table, as "00 00 76 C1".
const RoutineCase kRoutines[] = {
    {"WorldBoss_get_world_boss_list",
     [](AccountSession& s) { return WorldBoss_get_world_boss_list(s); }, "get_world_boss_list", 10,
     "00 00 00 03 18 00 00"},
    {"Town_enter_town", [](AccountSession& s) { return Town_enter_town(s, 258); }, "enter_town", 10,
     "00 00 00 06 01 00 00 00 01 02"},
    {"WorldBoss_get_world_boss_data",
     [](AccountSession& s) { return WorldBoss_get_world_boss_data(s); }, "get_world_boss_data", 10,
     "00 00 00 02 18 01"},
    {"WorldBoss_strengthen_combat",
     [](AccountSession& s) { return WorldBoss_strengthen_combat(s, 1); }, "strengthen_combat", 10,
     "00 00 00 03 18 07 01"},
    {"WorldBoss_fight_world_boss",
     [](AccountSession& s) { return WorldBoss_fight_world_boss(s, 3); }, "fight_world_boss", 10,
     "00 00 00 03 18 02 03"},
    {"WorldBoss_clear_death_cd", [](AccountSession& s) { return WorldBoss_clear_death_cd(s); },
     "clear_death_cd", 10, "00 00 00 02 18 03"},
    {"WorldBoss_super_reborn", [](AccountSession& s) { return WorldBoss_super_reborn(s); },
     "super_reborn", 10, "00 00 00 02 18 06"},
    {"MultipleMission_open_multiple_mission",
     [](AccountSession& s) { return MultipleMission_open_multiple_mission(s); },
     "open_multiple_mission", 10, "00 00 00 02 0E 00"},
    {"MultipleMission_check_is_can_challenge",
     [](AccountSession& s) { return MultipleMission_check_is_can_challenge(s); },
     "check_is_can_challenge", 10, "00 00 00 02 0E 12"},
    {"MultipleMission_close_multiple_mission",
     [](AccountSession& s) { return MultipleMission_close_multiple_mission(s); },
     "close_multiple_mission", 1, "00 00 00 02 0E 09"},
    {"MultipleMission_get_player_cd_time",
     [](AccountSession& s) { return MultipleMission_get_player_cd_time(s); }, "get_player_cd_time",
     10, "00 00 00 02 0E 13"},
    {"MultipleMission_get_player_team_info",
     [](AccountSession& s) { return MultipleMission_get_player_team_info(s); },
     "get_player_team_info", 10, "00 00 00 02 0E 02"},
    {"MultipleMission_join_multiple_mission_team",
     [](AccountSession& s) { return MultipleMission_join_multiple_mission_team(s, 70001); },
     "join_multiple_mission_team", 10, "00 00 00 06 0E 05 00 01 11 71"},
    {"MultipleMission_create_multiple_mission_team",
     [](AccountSession& s) { return MultipleMission_create_multiple_mission_team(s, 1201); },
     "create_multiple_mission_team", 10, "00 00 00 07 0E 03 00 00 04 B1 05"},
    {"HeroesWar_open_heroes_war", [](AccountSession& s) { return HeroesWar_open_heroes_war(s); },
     "open_heroes_war", 10, "00 00 00 02 2A 01"},
    {"HeroesWar_get_buff", [](AccountSession& s) { return HeroesWar_get_buff(s); }, "get_buff", 10,
     "00 00 00 02 2A 0C"},
    {"HeroesWar_buy_buff", [](AccountSession& s) { return HeroesWar_buy_buff(s, 17); }, "buy_buff",
     10, "00 00 00 03 2A 0B 11"},
    {"Player_get_player_war_cd_time",
     [](AccountSession& s) { return Player_get_player_war_cd_time(s, 19); },
     "get_player_war_cd_time", 10, "00 00 00 06 00 29 00 00 00 13"},
    {"HeroesWar_join_heroes_war", [](AccountSession& s) { return HeroesWar_join_heroes_war(s); },
     "join_heroes_war", 10, "00 00 00 02 2A 04"},
    {"MultipleMission_get_multiple_mission_status",
     [](AccountSession& s) { return MultipleMission_get_multiple_mission_status(s); },
     "get_multiple_mission_status", 10, "00 00 00 02 0E 0D"},
    {"MultipleMission_fight_multiple_mission",
     [](AccountSession& s) { return MultipleMission_fight_multiple_mission(s); },
     "fight_multiple_mission", 10, "00 00 00 02 0E 64"},
    {"MultipleMission_get_war_result",
     [](AccountSession& s) { return MultipleMission_get_war_result(s); }, "get_war_result", 10,
     "00 00 00 02 0E 65"},
    {"MultipleMission_leave_multiple_mission_war",
     [](AccountSession& s) { return MultipleMission_leave_multiple_mission_war(s, 88); },
     "leave_multiple_mission_war", 10, "00 00 00 06 0E 66 00 00 00 58"},
    {"HeroesWar_get_heroes_open_time",
     [](AccountSession& s) { return HeroesWar_get_heroes_open_time(s); }, "get_heroes_open_time",
     10, "00 00 00 02 2A 00"},
    {"HeroesWar_get_war_result", [](AccountSession& s) { return HeroesWar_get_war_result(s); },
     "get_war_result", 10, "00 00 00 02 2A 64"},
    {"HeroesWar_finish_war", [](AccountSession& s) { return HeroesWar_finish_war(s); },
     "finish_war", 10, "00 00 00 02 2A 65"},
    {"TravelEvent_get_activity_info",
     [](AccountSession& s) { return TravelEvent_get_activity_info(s); }, "get_activity_info", 10,
     "00 00 00 02 15 00"},
    {"YellowGift_get_yellow_day_award",
     [](AccountSession& s) { return YellowGift_get_yellow_day_award(s); }, "get_yellow_day_award",
     10, "00 00 00 02 3C 01"},
    {"TakeBible_open_take_bible", [](AccountSession& s) { return TakeBible_open_take_bible(s); },
     "open_take_bible", 10, "00 00 00 02 1E 00"},
    {"TakeBible_get_rob_take_bible_cd_time",
     [](AccountSession& s) { return TakeBible_get_rob_take_bible_cd_time(s); },
     "get_rob_take_bible_cd_time", 10, "00 00 00 02 1E 10"},
    {"Tower_get_tower_info", [](AccountSession& s) { return Tower_get_tower_info(s); },
     "get_tower_info", 10, "00 00 00 02 20 00"},
    {"RollCake_get_count", [](AccountSession& s) { return RollCake_get_count(s); }, "get_count", 10,
     "00 00 00 02 26 02"},
    {"SendFlower_send_flower_ranking",
     [](AccountSession& s) { return SendFlower_send_flower_ranking(s); }, "send_flower_ranking", 10,
     "00 00 00 02 1F 02"},
    {"SendFlower_send_player_flower",
     [](AccountSession& s) { return SendFlower_send_player_flower(s, 123456, 3); },
     "send_player_flower", 10, "00 00 00 0A 1F 01 00 01 E2 40 00 00 00 03"},
    {"Friend_get_friend_list", [](AccountSession& s) { return Friend_get_friend_list(s); },
     "get_friend_list", 10, "00 00 00 03 09 05 0C"},
    {"Friend_add_friend", [](AccountSession& s) { return Friend_add_friend(s, "abc"); },
     "add_friend", 10, "00 00 00 07 09 00 00 03 61 62 63"},
    {"Player_get_player_camp_salary",
     [](AccountSession& s) { return Player_get_player_camp_salary(s); }, "get_player_camp_salary",
     10, "00 00 00 02 00 14"},
    {"Item_player_get_super_gift",
     [](AccountSession& s) { return Item_player_get_super_gift(s, 250); }, "player_get_super_gift",
     10, "00 00 00 06 02 1D 00 00 00 FA"},
    {"Qzone_get_can_get_login_gift",
     [](AccountSession& s) { return Qzone_get_can_get_login_gift(s); }, "get_can_get_login_gift",
     10, "00 00 00 02 50 01"},
    {"Qzone_get_login_gift", [](AccountSession& s) { return Qzone_get_login_gift(s, 2); },
     "get_login_gift", 10, "00 00 00 03 50 02 02"},
    {"YellowGift_yellow_gift_info",
     [](AccountSession& s) { return YellowGift_yellow_gift_info(s); }, "yellow_gift_info", 10,
     "00 00 00 02 3C 00"},
    {"TravelEvent_get_event_and_answer",
     [](AccountSession& s) { return TravelEvent_get_event_and_answer(s); }, "get_event_and_answer",
     10, "00 00 00 02 15 01"},
    {"PetAnimal_feed_pet_animal", [](AccountSession& s) { return PetAnimal_feed_pet_animal(s); },
     "feed_pet_animal", 10, "00 00 00 03 30 02 00"},
    {"Item_lucky_shop_item_list", [](AccountSession& s) { return Item_lucky_shop_item_list(s, 4); },
     "lucky_shop_item_list", 10, "00 00 00 06 02 4C 00 00 76 C1"},
    {"Item_buy_lucky_shop_item",
     [](AccountSession& s) { return Item_buy_lucky_shop_item(s, 4, 257); }, "buy_lucky_shop_item",
     10, "00 00 00 0A 02 4E 00 00 76 C1 00 00 01 01"},
    {"Research_research_upgrade",
     [](AccountSession& s) { return Research_research_upgrade(s, 12); }, "research_upgrade", 10,
     "00 00 00 06 07 01 00 00 00 0C"},
    {"Faction_incense", [](AccountSession& s) { return Faction_incense(s, 2); }, "incense", 10,
     "00 00 00 06 0A 17 00 00 00 02"},
    {"WorshipMars_incense", [](AccountSession& s) { return WorshipMars_incense(s, 3); }, "incense",
     10, "00 00 00 06 29 01 00 00 00 03"},
    {"Fate_get_fate_npc", [](AccountSession& s) { return Fate_get_fate_npc(s); }, "get_fate_npc",
     10, "00 00 00 02 16 00"},
    {"Fate_appoint_fate_npc", [](AccountSession& s) { return Fate_appoint_fate_npc(s, 4); },
     "appoint_fate_npc", 10, "00 00 00 03 16 09 04"},
    {"Fate_get_temp_fate", [](AccountSession& s) { return Fate_get_temp_fate(s); }, "get_temp_fate",
     10, "00 00 00 02 16 01"},
    {"Fate_sale_temp_fate", [](AccountSession& s) { return Fate_sale_temp_fate(s, 77); },
     "sale_temp_fate", 10, "00 00 00 08 16 03 00 01 00 00 00 4D"},
    {"Farm_get_herbs_seed", [](AccountSession& s) { return Farm_get_herbs_seed(s, 3); },
     "get_herbs_seed", 10, "00 00 00 03 0D 02 03"},
    {"Farm_refresh_herbs_seed", [](AccountSession& s) { return Farm_refresh_herbs_seed(s, 2); },
     "refresh_herbs_seed", 10, "00 00 00 03 0D 03 02"},
    {"Farm_plant_herbs", [](AccountSession& s) { return Farm_plant_herbs(s, 5, 1001, 2); },
     "plant_herbs", 10, "00 00 00 0B 0D 05 00 00 00 05 00 00 03 E9 02"},
    {"Farm_harvest", [](AccountSession& s) { return Farm_harvest(s, 5); }, "harvest", 10,
     "00 00 00 06 0D 06 00 00 00 05"},
    {"GetPeach_peach_info", [](AccountSession& s) { return GetPeach_peach_info(s); }, "peach_info",
     10, "00 00 00 02 28 03"},
    {"GetPeach_player_info", [](AccountSession& s) { return GetPeach_player_info(s); },
     "player_info", 10, "00 00 00 02 28 04"},
    {"GetPeach_get_peach", [](AccountSession& s) { return GetPeach_get_peach(s); }, "get_peach", 10,
     "00 00 00 02 28 01"},
    {"Zodiac_zodiac_info", [](AccountSession& s) { return Zodiac_zodiac_info(s); }, "zodiac_info",
     10, "00 00 00 02 2C 00"},
    {"Zodiac_challenge", [](AccountSession& s) { return Zodiac_challenge(s); }, "challenge", 10,
     "00 00 00 02 2C 01"},
    {"RollCake_get_state", [](AccountSession& s) { return RollCake_get_state(s); }, "get_state", 10,
     "00 00 00 02 26 05"},
    {"RollCake_roll", [](AccountSession& s) { return RollCake_roll(s); }, "roll", 10,
     "00 00 00 02 26 00"},
    {"RollCake_get_award", [](AccountSession& s) { return RollCake_get_award(s); }, "get_award", 10,
     "00 00 00 02 26 04"},
    {"TreasureHunt_open_panel", [](AccountSession& s) { return TreasureHunt_open_panel(s); },
     "open_panel", 10, "00 00 00 02 4A 00"},
    {"TreasureHunt_enter_level", [](AccountSession& s) { return TreasureHunt_enter_level(s, 6); },
     "enter_level", 10, "00 00 00 03 4A 01 06"},
    {"TreasureHunt_set_challenge_mode",
     [](AccountSession& s) { return TreasureHunt_set_challenge_mode(s, 6); }, "set_challenge_mode",
     10, "00 00 00 03 4A 05 06"},
    {"TreasureHunt_challenge", [](AccountSession& s) { return TreasureHunt_challenge(s, 9, 11); },
     "challenge", 10, "00 00 00 08 4A 02 00 00 00 09 07 0B"},
    {"TakeBible_get_take_bible_info",
     [](AccountSession& s) { return TakeBible_get_take_bible_info(s); }, "get_take_bible_info", 10,
     "00 00 00 02 1E 02"},
    {"TakeBible_refresh", [](AccountSession& s) { return TakeBible_refresh(s); }, "refresh", 10,
     "00 00 00 02 1E 08"},
    {"TakeBible_start_take_bible", [](AccountSession& s) { return TakeBible_start_take_bible(s); },
     "start_take_bible", 10, "00 00 00 02 1E 0A"},
    {"TakeBible_close_take_bible", [](AccountSession& s) { return TakeBible_close_take_bible(s); },
     "close_take_bible", 10, "00 00 00 02 1E 01"},
    {"TakeBible_get_player_take_bible",
     [](AccountSession& s) { return TakeBible_get_player_take_bible(s, 99999); },
     "get_player_take_bible", 10, "00 00 00 06 1E 09 00 01 86 9F"},
    {"TakeBible_rob", [](AccountSession& s) { return TakeBible_rob(s, -2); }, "rob", 10,
     "00 00 00 06 1E 0B FF FF FF FE"},
    {"Tower_reset_layer", [](AccountSession& s) { return Tower_reset_layer(s); }, "reset_layer", 10,
     "00 00 00 02 20 03"},
    {"Tower_stop_auto_challenge", [](AccountSession& s) { return Tower_stop_auto_challenge(s); },
     "stop_auto_challenge", 10, "00 00 00 02 20 05"},
    {"Tower_start_auto_challenge",
     [](AccountSession& s) { return Tower_start_auto_challenge(s, 1, 0); }, "start_auto_challenge",
     10, "00 00 00 04 20 04 01 00"},
    {"Tower_start_challenge", [](AccountSession& s) { return Tower_start_challenge(s, 25, 0, 1); },
     "start_challenge", 10, "00 00 00 05 20 02 19 00 01"},
    {"HeroMission_get_hero_mission_list",
     [](AccountSession& s) { return HeroMission_get_hero_mission_list(s, 300); },
     "get_hero_mission_list", 10, "00 00 00 04 23 00 01 2C"},
    {"Mission_enter_mission", [](AccountSession& s) { return Mission_enter_mission(s, 10203); },
     "enter_mission", 10, "00 00 00 06 04 01 00 00 27 DB"},
    {"Mission_fight_monster", [](AccountSession& s) { return Mission_fight_monster(s, 4000001); },
     "fight_monster", 10, "00 00 00 07 04 02 00 3D 09 01 00"},
    {"Mission_rank_mission", [](AccountSession& s) { return Mission_rank_mission(s); },
     "rank_mission", 10, "00 00 00 02 04 03"},
    {"Mission_open_box", [](AccountSession& s) { return Mission_open_box(s); }, "open_box", 10,
     "00 00 00 02 04 04"},
    {"Mission_pickup_award", [](AccountSession& s) { return Mission_pickup_award(s); },
     "pickup_award", 10, "00 00 00 02 04 05"},
    {"Item_get_player_pack_item_list",
     [](AccountSession& s) { return Item_get_player_pack_item_list(s); },
     "get_player_pack_item_list", 10, "00 00 00 02 02 29"},
    {"Item_player_sell_item", [](AccountSession& s) { return Item_player_sell_item(s, -1); },
     "player_sell_item", 10, "00 00 00 04 02 49 FF FF"},
    {"Item_get_role_equip_list",
     [](AccountSession& s) { return Item_get_role_equip_list(s, -1); }, "get_role_equip_list", 10,
     "00 00 00 06 02 64 FF FF FF FF"},
    {"Item_upgrade_equip", [](AccountSession& s) { return Item_upgrade_equip(s, 7); },
     "upgrade_equip", 10, "00 00 00 07 02 67 00 00 00 07 01"},
    {"SuperSport_open_super_sport",
     [](AccountSession& s) { return SuperSport_open_super_sport(s); }, "open_super_sport", 10,
     "00 00 00 02 1C 00"},
    {"SuperSport_start_challenge",
     [](AccountSession& s) { return SuperSport_start_challenge(s, 555); }, "start_challenge", 10,
     "00 00 00 06 1C 02 00 00 02 2B"},
    {"Quest_can_receive_quest", [](AccountSession& s) { return Quest_can_receive_quest(s, 7); },
     "can_receive_quest", 10, "00 00 00 06 03 08 00 00 00 07"},
    {"Quest_accept_quest", [](AccountSession& s) { return Quest_accept_quest(s, 101); },
     "accept_quest", 10, "00 00 00 06 03 03 00 00 00 65"},
    {"Quest_list_player_quest", [](AccountSession& s) { return Quest_list_player_quest(s); },
     "list_player_quest", 10, "00 00 00 02 03 06"},
    {"Quest_npc_info_by_questid",
     [](AccountSession& s) { return Quest_npc_info_by_questid(s, 102); }, "npc_info_by_questid", 10,
     "00 00 00 06 03 02 00 00 00 66"},
    {"Quest_complete_quest", [](AccountSession& s) { return Quest_complete_quest(s, 103); },
     "complete_quest", 10, "00 00 00 06 03 05 00 00 00 67"},
    {"Partners_partners_list", [](AccountSession& s) { return Partners_partners_list(s); },
     "partners_list", 10, "00 00 00 06 08 00 00 00 00 00"},
    {"Partners_partners_invite", [](AccountSession& s) { return Partners_partners_invite(s, 8); },
     "partners_invite", 10, "00 00 00 06 08 01 00 00 00 08"},
    {"MissionBox_get_award", [](AccountSession& s) { return MissionBox_get_award(s); }, "get_award",
     10, "00 00 00 02 4C 01"},
    {"MissionPractice_start_practice",
     [](AccountSession& s) { return MissionPractice_start_practice(s, 10203, 300, 1); },
     "start_practice", 10, "00 00 00 09 19 01 00 00 27 DB 01 2C 01"},
    {"Item_get_facture_reel_data",
     [](AccountSession& s) { return Item_get_facture_reel_data(s, 3001); }, "get_facture_reel_data",
     10, "00 00 00 06 02 15 00 00 0B B9"},
    {"Player_start_practice", [](AccountSession& s) { return Player_start_practice(s); },
     "practice_notify", 10, "00 00 00 02 00 24"},
    {"Player_get_practice_data", [](AccountSession& s) { return Player_get_practice_data(s); },
     "get_practice_data", 10, "00 00 00 02 00 25"},
    {"Player_get_player_info", [](AccountSession& s) { return Player_get_player_info(s); },
     "get_player_info", 10, "00 00 00 02 00 02"},
    {"Player_get_game_assistant_info",
     [](AccountSession& s) { return Player_get_game_assistant_info(s); }, "get_game_assistant_info",
     10, "00 00 00 02 00 2A"},
    {"Player_server_time", [](AccountSession& s) { return Player_server_time(s); }, "server_time",
     10, "00 00 00 02 00 16"},
    {"Role_get_role_list", [](AccountSession& s) { return Role_get_role_list(s, 12345); },
     "get_role_list", 10, "00 00 00 06 05 02 00 00 30 39"},
    {"Farm_get_farmlandinfo_list", [](AccountSession& s) { return Farm_get_farmlandinfo_list(s); },
     "get_farmlandinfo_list", 10, "00 00 00 02 0D 00"},

};

// The fixture is built per test, so the globals it changes (protocol tables, game data, the
// request sink) start from the same state in every test.
class RequestRoutines : public ::testing::Test {
 protected:
  // The tables are loaded first because the routines take their module and action numbers from
  // them.
  RequestRoutines() : clock_(50) {
    LoadProtocolTables();
    // A fresh GameData drops anything an earlier test left behind before the town table is set.
    g_game_data = GameData();
    // Town 4's mysterious merchant is NPC 30401.
    g_game_data.towns = ParseJson(R"({"4":["town four",1,{"ShenMiShangRen":[30401,30402]},4]})");
    // A host and an "online" link state are set up front; the no-host test clears the host to show
    // that nothing gets sent without one.
    session_.connection.host = "127.0.0.1";
    session_.connection.link_state = "online";
    // Also the default for Role_get_role_list: 12345 is 0x3039, the "00 00 30 39" in its frame.
    session_.connection.player_id = "12345";
    // Captures this so it can push into sent_ and read reply_at_once_ and link_takes_frames_,
    // which tests flip between calls; the destructor removes the sink before the fixture goes
    // away.
    SetRequestSinkForTests([this](AccountSession& s, const Bytes& frame) {
      // Everything is copied at the moment of the send, because the routine keeps changing the
      // session afterwards (for example zeroing the awaited action on a refused send, or storing
      // the town).
      SentRequest sent;
      sent.frame = ToHex(frame);
      sent.awaited_action = s.connection.awaited_action;
      sent.wait_countdown = s.connection.wait_countdown;
      sent.current_town = s.player.current_town;
      sent.war_activity = s.activity.war_activity;
      sent.watchdog = s.countdowns[CountdownSlot::watchdog];
      // Stamps the send on the wait clock, which the wait-length test uses as its starting point.
      sent.at_ms = clock_.now();
      sent_.push_back(sent);
      // The reply arrives at once, unless a test answers it itself.
      if (reply_at_once_) s.connection.wait_countdown = 0;
      // false makes the send count as refused: the frame is still recorded, but the routine must
      // return 0 and clear its awaited action.
      return link_takes_frames_;
    });
  }
  // Removes the sink and resets game data and tables so that later tests, including those in other
  // files, see neither this fixture's lambda nor tables a test replaced, such as g_result_codes.
  ~RequestRoutines() override {
    SetRequestSinkForTests(nullptr);
    g_game_data = GameData();
    LoadProtocolTables();
  }

  // Returns a marker that no frame can equal when zero or several frames were sent, so the
  // EXPECT_EQ fails and shows what happened instead of indexing out of range.
  std::string OnlyFrame() const { return sent_.size() == 1 ? sent_[0].frame : "<none or many>"; }

  // The wait clock the routines' waits run on; the sink and the timing tests read it in
  // milliseconds.
  SteppingWaitClock clock_;
  AccountSession session_;
  std::vector<SentRequest> sent_;
  // When false, the wait countdown stays armed after the send, and only a ReplyWhen timer or the
  // routine's own timing ends the wait.
  bool reply_at_once_ = true;
  // When false, the sink reports every send as refused.
  bool link_takes_frames_ = true;
};

// Stands for the reply while a routine waits: every few real milliseconds it checks `ready` and,
// once it holds, clears the wait. After two real seconds it clears the wait anyway so that a
// routine that never returns cannot hang the test, and says so.
class ReplyWhen {
 public:
  // The session is held by reference, so a ReplyWhen must not outlive it; in the tests it is
  // always a local that dies before the fixture.
  ReplyWhen(AccountSession& session, std::function<bool()> ready) {
    // QTimer fires only while an event loop runs, so these checks happen while the routine's wait
    // is processing events; without that, neither the answer nor the rescue would ever arrive.
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this, &session, ready] {
      // Checked before the rescue on every tick, so a condition that becomes true in time always
      // counts as answered, never as rescued.
      if (ready()) {
        session.connection.wait_countdown = 0;
        answered = true;
      } else if (++ticks_ * 2 > 2000) {
        session.connection.wait_countdown = 0;
        rescued = true;
      }
    });
    timer_.start();
  }
  // Set once ready() held; tests expect this for a normal reply.
  bool answered = false;
  // Set only by the two-second fallback; tests expect it to stay false, so a true here means the
  // routine waited longer than it should.
  bool rescued = false;

 private:
  QTimer timer_;
  int ticks_ = 0;
};

}  // namespace

// Walks every row of kRoutines with a sink that answers at once and checks the frame, the awaited
// action and the countdown each routine left at the send.
TEST_F(RequestRoutines, EveryRoutinePutsItsFrameOnTheWire) {
  for (const RoutineCase& c : kRoutines) {
    SCOPED_TRACE(c.name);
    sent_.clear();
    // Seeded with a value no routine uses, so a routine that forgets to set its own awaited action
    // fails the check below.
    session_.connection.awaited_action = "earlier";
    EXPECT_EQ(c.call(session_), 1);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].frame, c.frame);
    EXPECT_EQ(sent_[0].awaited_action, c.awaited_action);
    // The countdown as it was before the sink zeroed it, which is why it comes from sent_ and not
    // from the session.
    EXPECT_EQ(sent_[0].wait_countdown, c.seconds);
    // The awaited action outlives the wait; only the next request changes it.
    EXPECT_EQ(session_.connection.awaited_action, c.awaited_action);
  }
}

// With no host, every routine must return 0 without calling the sink, leave the countdown
// untouched and clear the awaited action.
TEST_F(RequestRoutines, WithoutAHostNothingIsSentAndTheAwaitedActionIsCleared) {
  session_.connection.host.clear();
  // The Town_enter_town row asks for 258; the town must stay 9, since a town is stored only once
  // its frame is sent.
  session_.player.current_town = 9;
  for (const RoutineCase& c : kRoutines) {
    SCOPED_TRACE(c.name);
    session_.connection.awaited_action = "earlier";
    // Reset on every row so a routine that armed the countdown before giving up would show up in
    // the check below.
    session_.connection.wait_countdown = 0;
    EXPECT_EQ(c.call(session_), 0);
    EXPECT_EQ(session_.connection.awaited_action, "");
    EXPECT_EQ(session_.connection.wait_countdown, 0);
  }
  // The sink was never called, for any row.
  EXPECT_TRUE(sent_.empty());
  EXPECT_EQ(session_.player.current_town, 9);
}

// The link refuses the frame: the sink still records it, but the routine returns 0 and drops the
// action it was waiting for.
TEST_F(RequestRoutines, ARefusedSendReturnsZeroAndClearsTheAwaitedAction) {
  link_takes_frames_ = false;
  EXPECT_EQ(Quest_accept_quest(session_, 101), 0);
  EXPECT_EQ(sent_.size(), 1u);
  EXPECT_EQ(session_.connection.awaited_action, "");
}

// First a refused send leaves the town at 9; then an accepted send stores 258 while the routine
// waits, not before the frame goes out.
TEST_F(RequestRoutines, EnterTownStoresTheTownOnlyOnceSentAndBeforeTheWait) {
  session_.player.current_town = 9;
  link_takes_frames_ = false;
  // Refused, so the town must stay at 9.
  EXPECT_EQ(Town_enter_town(session_, 258), 0);
  EXPECT_EQ(session_.player.current_town, 9);

  link_takes_frames_ = true;
  // The reply is held back, so the routine keeps waiting until the ReplyWhen condition holds.
  reply_at_once_ = false;
  // The reply comes only once the town reads 258, so answered being true proves the routine stored
  // the town before its wait ended.
  ReplyWhen reply(session_, [this] { return session_.player.current_town == 258; });
  EXPECT_EQ(Town_enter_town(session_, 258), 1);
  EXPECT_TRUE(reply.answered);
  EXPECT_FALSE(reply.rescued);
  ASSERT_EQ(sent_.size(), 2u);
  // Index 1 is the accepted send; the town still being 9 there shows that storing comes after the
  // send.
  EXPECT_EQ(sent_[1].current_town, 9);
  EXPECT_EQ(session_.player.current_town, 258);
}

// With no town given, can_receive_quest sends current_town: first 3, then 5 once enter_town has
// stored it.
TEST_F(RequestRoutines, CanReceiveQuestDefaultsToTheTownEnteredLast) {
  session_.player.current_town = 3;
  Quest_can_receive_quest(session_);
  Town_enter_town(session_, 5);
  Quest_can_receive_quest(session_);
  // Three frames: quest, enter town, quest; only the first and last are checked.
  ASSERT_EQ(sent_.size(), 3u);
  EXPECT_EQ(sent_[0].frame, "00 00 00 06 03 08 00 00 00 03");
  // The last four bytes are the town as a big-endian int, 00 00 00 05.
  EXPECT_EQ(sent_[2].frame, "00 00 00 06 03 08 00 00 00 05");
}

// With no activity given, the routine stores 13 (0x0D in the frame) before sending; an explicit 23
// is stored even when nothing can go out.
TEST_F(RequestRoutines, WarCooldownStoresItsActivityFirst) {
  EXPECT_EQ(Player_get_player_war_cd_time(session_), 1);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].frame, "00 00 00 06 00 29 00 00 00 0D");
  EXPECT_EQ(sent_[0].war_activity, 13);

  // Stored even when nothing can be sent.
  session_.connection.host.clear();
  // No host, so nothing is sent and the call returns 0, yet the activity is already in the
  // session.
  EXPECT_EQ(Player_get_player_war_cd_time(session_, 23), 0);
  EXPECT_EQ(session_.activity.war_activity, 23);
}

// The watchdog slot already reads 1 at the send, so the routine arms it before sending.
TEST_F(RequestRoutines, ServerTimeArmsTheWatchdogFirst) {
  Player_server_time(session_);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].watchdog, 1);
}

// With no role id, the player id is sent; once it is cleared, the field goes out as 0.
TEST_F(RequestRoutines, RoleListDefaultsToThePlayerId) {
  Role_get_role_list(session_);
  session_.connection.player_id.clear();
  Role_get_role_list(session_);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[0].frame, "00 00 00 06 05 02 00 00 30 39");
  // An empty player id gives 0, not a failed call: the frame is still sent.
  EXPECT_EQ(sent_[1].frame, "00 00 00 06 05 02 00 00 00 00");
}

// Both lucky-shop routines send the town's merchant NPC, the first id under "ShenMiShangRen" in
// the third element of the town's entry; any missing or malformed piece makes it 0, and the frame
// is still sent.
TEST_F(RequestRoutines, LuckyShopSendsTheTownsMerchantOrZero) {
  struct Case {
    const char* what;
    const char* towns;  // nullptr: no "Towns" table at all
    int32_t town_id;
    const char* npc;  // the IntUtil sent, hex
  } cases[] = {
      {"listed town", R"({"4":["t",1,{"ShenMiShangRen":[30401]},4]})", 4, "00 00 76 C1"},
      {"fractional id cut toward zero", R"({"4":["t",1,{"ShenMiShangRen":[30401.9]},4]})", 4,
       "00 00 76 C1"},
      {"town the table lacks", R"({"4":["t",1,{"ShenMiShangRen":[30401]},4]})", 5, "00 00 00 00"},
      {"no merchant member", R"({"4":["t",1,{"Other":[30401]},4]})", 4, "00 00 00 00"},
      {"empty merchant list", R"({"4":["t",1,{"ShenMiShangRen":[]},4]})", 4, "00 00 00 00"},
      {"id written as text", R"({"4":["t",1,{"ShenMiShangRen":["30401"]},4]})", 4, "00 00 00 00"},
      {"entry too short", R"({"4":["t",1]})", 4, "00 00 00 00"},
      {"no table", nullptr, 4, "00 00 00 00"},
  };
  // Each case replaces the towns table, and the fixture's destructor resets game data afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_game_data.towns = c.towns ? ParseJson(c.towns) : Json();
    sent_.clear();
    // The town id itself is never sent, only the NPC looked up from it: 30401, or 30401.9 cut to
    // 30401, becomes 00 00 76 C1.
    EXPECT_EQ(Item_lucky_shop_item_list(session_, c.town_id), 1);
    EXPECT_EQ(OnlyFrame(), std::string("00 00 00 06 02 4C ") + c.npc);
    sent_.clear();
    EXPECT_EQ(Item_buy_lucky_shop_item(session_, c.town_id, 257), 1);
    // Length 0x0A counts module, action, the NPC and the item field 257 = 00 00 01 01.
    EXPECT_EQ(OnlyFrame(), std::string("00 00 00 0A 02 4E ") + c.npc + " 00 00 01 01");
  }
}

// A result-code table without the code the challenge needs makes the routine send 00 in the byte
// that reads 07 in kRoutines, and it still sends and returns 1.
TEST_F(RequestRoutines, TreasureHuntChallengeSendsZeroForAMissingCode) {
  // This replaces the loaded table for this test only; the destructor reloads the protocol tables.
  g_result_codes = ParseJson(R"({"TreasureHunt.CM_BATCH":6})");
  EXPECT_EQ(TreasureHunt_challenge(session_, 9, 11), 1);
  EXPECT_EQ(OnlyFrame(), "00 00 00 08 4A 02 00 00 00 09 00 0B");
}

// The name goes out as one length-prefixed text with no quoting or escaping; an empty name still
// goes out as a zero length.
TEST_F(RequestRoutines, FriendNameTravelsAsOneTextWhateverItHolds) {
  struct Case {
    std::string name;
    const char* frame;
  } cases[] = {
      // A quote, a double quote and a comma, then 乗, whose second GBK byte is a backslash.
      {Gbk(u8"a'b\",乗"), "00 00 00 0C 09 00 00 08 61 27 62 22 2C E4 B9 97"},
      {Gbk(u8"乗']"), "00 00 00 09 09 00 00 05 E4 B9 97 27 5D"},
      {"", "00 00 00 04 09 00 00 00"},
  };
  // Worked example for the empty name: the frame length 4 counts the module and action bytes plus
  // a 2-byte length of 00 00.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    sent_.clear();
    EXPECT_EQ(Friend_add_friend(session_, c.name), 1);
    EXPECT_EQ(OnlyFrame(), c.frame);
  }
}

// The closing routines return after their fixed pauses while the countdown is still armed; a
// ReplyWhen that never answers proves they do not wait for the reply.
TEST_F(RequestRoutines, ClosingRoutinesReturnWithoutWaitingForTheReply) {
  struct Case {
    const char* name;
    int32_t (*call)(AccountSession&);
    int32_t seconds;
  } cases[] = {
      {"close_multiple_mission", MultipleMission_close_multiple_mission, 1},
      {"close_take_bible", TakeBible_close_take_bible, 10},
  };
  // The sink leaves the countdown armed, so only the routine's own logic can end its wait.
  reply_at_once_ = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built inside the loop so each case gets a fresh two-second limit; its timer stops when it is
    // destroyed at the end of the iteration.
    ReplyWhen never(session_, [] { return false; });
    const int64_t start = clock_.now();
    EXPECT_EQ(c.call(session_), 1);
    // A rescue would mean the routine sat in its wait until the two-second fallback cleared it.
    EXPECT_FALSE(never.rescued);
    // The reply has not come: the countdown is still armed.
    EXPECT_EQ(session_.connection.wait_countdown, c.seconds);
    // The send's 200 ms pause and the 500 ms one.
    EXPECT_GE(clock_.now() - start, 700);
  }
}

// A routine that waits returns only once the countdown reaches 0, here cleared three wait-clock
// seconds after the send.
TEST_F(RequestRoutines, TheWaitLastsUntilTheCountdownIsZero) {
  reply_at_once_ = false;
  // The reply (or the 1-second timer) clears the countdown three seconds after the send.
  ReplyWhen reply(session_,
                  [this] { return !sent_.empty() && clock_.now() - sent_[0].at_ms >= 3000; });
  // Returns 1 only after the ReplyWhen clears the countdown, so the checks below run after a wait
  // of at least 3000 ms.
  EXPECT_EQ(Tower_get_tower_info(session_), 1);
  EXPECT_TRUE(reply.answered);
  EXPECT_FALSE(reply.rescued);
  EXPECT_GE(clock_.now() - sent_[0].at_ms, 3000);
}
