#pragma once
// One account's automation settings and the ini file that keeps them between runs:
// "脚本/<server id>_<account key>.ini" in the run directory, sections "热键" and "基本设置".
// Every field is 0 (automation off) until LoadAccountSettings has read the file at the end of
// the login; the file's defaults apply to keys it lacks.
// The file is GBK, or UTF-8 when a user's editor made it so (it stays so); a save changes only
// the lines of the values that changed. Saves never make the run directory: only the start does.
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/json.h"

struct AccountSession;

// Switches hold 0 or 1. Lists of the world-boss kinds hold kind n at [n - 1], the merchant
// categories category n at [n - 1].
struct AccountSettings {
  int32_t auto_reconnect = 0;
  int32_t auto_zone_sign_in = 0;
  int32_t auto_yellow_diamond_gift = 0;
  int32_t auto_claim_awards = 0;
  int32_t auto_practice = 0;
  int32_t auto_fate_hunt = 0;
  int32_t auto_travel_event = 0;
  int32_t auto_feed_pet = 0;
  int32_t auto_roll_cake = 0;
  int32_t roll_cake_target_face = 0;
  int32_t auto_get_peach = 0;
  int32_t peach_reserve = 0;
  int32_t auto_zodiac = 0;
  int32_t peach_max_defeats = 0;
  int32_t auto_tower = 0;
  int32_t tower_sell_mode = 0;
  int32_t tower_hold_at_layer_25 = 0;
  int32_t tower_max_defeats = 0;
  int32_t tower_timed = 0;
  std::string tower_start_time;
  int32_t auto_treasure_hunt = 0;
  int32_t treasure_hunt_fist = 0;
  int32_t treasure_hunt_all_in = 0;
  int32_t auto_main_quests = 0;
  int32_t auto_side_quests = 0;
  int32_t auto_elite_quests = 0;
  int32_t auto_arena = 0;
  int32_t arena_level_margin = 0;
  int32_t arena_timed = 0;
  std::string arena_start_time;
  int32_t auto_hero_missions = 0;
  int32_t hero_mission_first_town = 0;
  int32_t hero_mission_timed = 0;
  std::string hero_mission_start_time;
  int32_t auto_main_mission = 0;
  int32_t main_mission_use_highest = 0;
  int32_t main_mission_id = 0;
  int32_t main_mission_energy_reserve = 0;
  int32_t main_mission_timed = 0;
  std::string main_mission_start_time;
  int32_t main_mission_mode = 0;
  int32_t main_mission_sell_drops = 0;
  int32_t auto_research = 0;
  int32_t research_formations = 0;
  int32_t research_formation_id = 0;
  int32_t research_attacks = 0;
  int32_t research_attack_id = 0;
  int32_t auto_send_flowers = 0;
  int32_t flower_count = 0;
  std::string flower_target_player;
  int32_t auto_faction_incense = 0;
  int32_t faction_incense_type = 0;
  int32_t auto_worship_mars = 0;
  int32_t worship_mars_incense_type = 0;
  int32_t auto_mystery_shop = 0;
  std::array<int32_t, 24> mystery_shop_categories{};
  std::string mystery_shop_extra_items;
  int32_t auto_multiple_mission = 0;
  int32_t multiple_mission_create_team = 0;
  int32_t auto_heroes_war = 0;
  int32_t heroes_war_buff_level = 0;
  int32_t heroes_war_buff_ingots = 0;
  int32_t heroes_war_buff_experience = 0;
  std::array<int32_t, 3> world_boss_enabled{};
  std::array<int32_t, 3> world_boss_buff_level{};
  std::array<int32_t, 3> world_boss_buff_ingots{};
  std::array<int32_t, 3> world_boss_buff_experience{};
  std::array<int32_t, 3> world_boss_cd_clear_hp{};
  std::array<int32_t, 3> world_boss_cd_clear_count{};
  std::array<int32_t, 3> world_boss_reborn_hp{};
  std::array<int32_t, 3> world_boss_reborn_interval{};
  int32_t auto_take_bible = 0;
  int32_t take_bible_envoy = 0;
  int32_t take_bible_timed = 0;
  std::string take_bible_start_time;
  int32_t auto_rob_bible = 0;
  int32_t rob_bible_envoy = 0;
  int32_t rob_bible_min_level = 0;
  int32_t rob_bible_max_level = 0;
  int32_t auto_herb_garden = 0;
  int32_t exp_tree_partner = 0;
  int32_t exp_tree_partner_2 = 0;
  int32_t money_tree_partner = 0;
  int32_t exp_tree_seed_quality = 0;
  int32_t money_tree_seed_quality = 0;
  Json material_collection;  // [[item id, enabled, count], ...]
  Json scroll_sell_rules;    // {"<scroll kind>": [enabled, level limit], ...}
};

// One key of section "基本设置" and the field it stands for (exactly one pointer is set).
struct AccountSettingKey {
  std::string key;
  std::string default_value;
  int32_t* number = nullptr;  // a switch ("真"/"假") when is_switch, else a decimal integer
  bool is_switch = false;
  std::string* text = nullptr;
  Json* json = nullptr;
};

// The keys of "基本设置" in the order SaveAccountSettings writes them, bound to the fields of
// `settings`.
std::vector<AccountSettingKey> AccountSettingKeys(AccountSettings& settings);

// "脚本/<server id>_<account key>.ini" in the run directory; the account key cannot lead the
// path out of the folder.
QString AccountSettingsFilePath(const AccountSession& session);

// Reads the session's settings file into its settings (defaults for what is missing) and the
// hot-key values into g_app; registers the hot key the file names (replacing an earlier one).
void LoadAccountSettings(AccountSession& session);
// Only the account's settings (section "基本设置") of its file into `settings`, defaults for
// what is missing; g_app and the hot key are left alone.
void ReadAccountSettingsFile(const AccountSession& session, AccountSettings& settings);
// The "自动重连" switch as the session's settings file holds it now (default on).
int32_t ReadAutoReconnectSetting(const AccountSession& session);
// Writes the hot-key values of g_app (once this run has set them, g_app.hotkey_set) and every
// setting of the session to its settings file, creating the folder "脚本" when missing. Returns
// 1 when the file was written, else 0 (the old file stays as it was).
int32_t SaveAccountSettings(AccountSession& session);
// The same with `settings` in place of the session's; they become the session's settings only
// once the file holds them, so the automation never runs on settings the file lacks.
int32_t SaveAccountSettings(AccountSession& session, const AccountSettings& settings);
// Writes only the hot-key values of g_app into the session's settings file. False when the file
// could not be written.
bool SaveHotKeySettings(const AccountSession& session);

// What the user is told when a settings file could not be written.
inline constexpr char kSettingsSaveFailedText[] = "保存失败，设置文件无法写入！";
