/*
 * Loads and saves one account's settings in a profile file named after its server id and account
 * key, in the run directory's 脚本 folder, together with the process-wide hot-key choice kept in
 * g_app. AccountSettingKeys builds a table that binds each key name to a field of a given
 * AccountSettings, with its default text and its kind (switch, number, text or JSON). Reading,
 * comparing and writing all walk that table. Saving reads the file's current values into a second
 * AccountSettings and pairs the two tables' entries by index, so only changed or missing keys are
 * set. Loading also registers the hot key it reads, in place of any earlier one.
 */
#include "core/account_settings.h"
#include "core/hot_key_choice.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#include "core/account_session.h"
#include "core/app_record.h"
#include "platform/gbk_text.h"
#include "platform/hot_key.h"
#include "platform/profile_file.h"
#include "platform/run_directory.h"

namespace {

constexpr char kHotKeySection[] = "热键";
constexpr char kBasicSection[] = "基本设置";
// Switches are stored as these two texts. On reading, any text other than exactly 真, an empty or
// misspelt one included, gives 0.
constexpr char kTrue[] = "真";
constexpr char kFalse[] = "假";

// Collects the key table in call order. Each entry fills exactly one of the number, text or json
// pointers, which is how later code tells the kinds apart; is_switch marks a number kept as 真/假.
class KeyList {
 public:
  void Switch(const std::string& key, int32_t& field, bool on) {
    // The entry points into field, so a table is usable only while the AccountSettings it was
    // built over still lives.
    keys_.push_back({key, on ? kTrue : kFalse, &field, true, nullptr, nullptr});
  }
  void Number(const std::string& key, int32_t& field, int32_t value) {
    // The default is kept as text, like a file value, so a missing key is parsed by the same code
    // as a present one.
    keys_.push_back({key, std::to_string(value), &field, false, nullptr, nullptr});
  }
  void Text(const std::string& key, std::string& field, const char* value) {
    keys_.push_back({key, value, nullptr, false, &field, nullptr});
  }
  void JsonValue(const std::string& key, Json& field) {
    // Two blanks between the braces: the text an empty object had in the first files written.
    keys_.push_back({key, "{  }", nullptr, false, nullptr, &field});
  }
  // Moves the table out, leaving the list empty.
  std::vector<AccountSettingKey> Take() { return std::move(keys_); }

 private:
  std::vector<AccountSettingKey> keys_;
};

ProfileFile SettingsFile(const AccountSession& session) {
  // Every reader and writer opens the file through here, so all of them share one path and the
  // GBK-or-UTF-8 reading.
  return ProfileFile(AccountSettingsFilePath(session), ProfileEncoding::kGbkOrUtf8);
}

// "脚本" may be made inside the run directory, never the run directory itself: a save after the
// folder was removed would make it again, without the lock the start took on it.
void MakeSettingsFolder() {
  const QString folder = RunDirPath({"脚本"});
  // Only one folder level is made, and only when no directory is there already.
  if (!QFileInfo(folder).isDir()) QDir().mkdir(folder);
}

bool SameValue(const AccountSettingKey& a, const AccountSettingKey& b) {
  // Both entries come from AccountSettingKeys tables built in the same order, so a and b have the
  // same kind. Switches compare only as on or off: a wanted 5 against a stored 真 (read as 1)
  // counts as the same, so the line is left alone. JSON values compare through json_object_equal,
  // where nonzero means equal.
  if (a.number && a.is_switch) return (*a.number != 0) == (*b.number != 0);
  if (a.number) return *a.number == *b.number;
  if (a.text) return *a.text == *b.text;
  return json_object_equal(a.json->get(), b.json->get()) != 0;
}

// A key whose value the file holds already is left alone, so its line keeps its bytes.
void SetHotKeyValues(ProfileFile& file) {
  const std::optional<std::string> key = file.Get(kHotKeySection, "KEY");
  // KEY is written when the file lacks it, or when this run set a hot key and the file names
  // another. For example, with file KEY=3 and hotkey_index 5, KEY becomes 5 if hotkey_set is 1 and
  // stays 3 if it is 0.
  if (!key || (g_app.hotkey_set && TextToInt32(*key) != g_app.hotkey_index))
    file.Set(kHotKeySection, "KEY", std::to_string(g_app.hotkey_index));
  const std::optional<std::string> icon = file.Get(kHotKeySection, "图标");
  // The icon line compares as true or false only: 真 matches any nonzero hide_tray_icon.
  if (!icon || (g_app.hotkey_set && (*icon == kTrue) != (g_app.hide_tray_icon != 0)))
    file.Set(kHotKeySection, "图标", g_app.hide_tray_icon ? kTrue : kFalse);
}

void ReadSettingKeys(const ProfileFile& file, AccountSettings& settings) {
  for (AccountSettingKey& k : AccountSettingKeys(settings)) {
    // A key the file lacks yields its default text, so a file without 自动重连 reads as on.
    std::string value = file.GetString(kBasicSection, k.key, k.default_value);
    if (k.number && k.is_switch) {
      *k.number = value == kTrue ? 1 : 0;
    } else if (k.number) {
      *k.number = TextToInt32(value);
    } else if (k.text) {
      *k.text = std::move(value);
    } else if (k.json) {
      *k.json = ParseJson(value);
    }
  }
}

}  // namespace

// The order of these calls is the table's order. SaveAccountSettings pairs two tables from this
// function by index, so both must come from here.
std::vector<AccountSettingKey> AccountSettingKeys(AccountSettings& s) {
  KeyList k;
  k.Switch("自动重连", s.auto_reconnect, true);
  k.Switch("自动练功", s.auto_practice, true);
  k.Switch("自动领奖", s.auto_claim_awards, true);
  k.Switch("自动空间签到", s.auto_zone_sign_in, true);
  k.Switch("自动黄钻奖励", s.auto_yellow_diamond_gift, true);
  k.Switch("自动免费猎命", s.auto_fate_hunt, true);
  k.Switch("自动仙旅奇缘", s.auto_travel_event, true);
  k.Switch("自动培养龙王", s.auto_feed_pet, true);
  k.Switch("自动吉星高照", s.auto_roll_cake, true);
  k.Number("吉星高照改运", s.roll_cake_target_face, 1);
  k.Switch("自动摘仙桃", s.auto_get_peach, true);
  k.Number("仙桃剩余", s.peach_reserve, 0);
  k.Switch("自动十二生肖", s.auto_zodiac, true);
  k.Number("生桃战败次数", s.peach_max_defeats, 10);
  k.Switch("自动主线任务", s.auto_main_quests, false);
  k.Switch("自动支线任务", s.auto_side_quests, false);
  k.Switch("自动精英任务", s.auto_elite_quests, false);
  k.Switch("自动升级奇术", s.auto_research, false);
  k.Switch("奇术阵法", s.research_formations, false);
  k.Number("阵法类别", s.research_formation_id, 0);
  k.Switch("奇术攻法", s.research_attacks, false);
  k.Number("攻法类别", s.research_attack_id, 0);
  k.Switch("自动送花", s.auto_send_flowers, false);
  k.Number("送花数量", s.flower_count, 1);
  k.Text("送花玩家", s.flower_target_player, "");
  k.Switch("自动帮派祭神", s.auto_faction_incense, false);
  k.Number("祭神类别", s.faction_incense_type, 1);
  k.Switch("自动祭拜关公", s.auto_worship_mars, false);
  k.Number("祭拜类别", s.worship_mars_incense_type, 1);
  k.Switch("自动取经", s.auto_take_bible, false);
  k.Number("取经使者", s.take_bible_envoy, 0);
  k.Switch("取经定时", s.take_bible_timed, false);
  k.Text("取经时间", s.take_bible_start_time, "23:00");
  k.Switch("自动拦经", s.auto_rob_bible, false);
  k.Number("拦经使者", s.rob_bible_envoy, -1);
  k.Number("拦经等级1", s.rob_bible_min_level, 40);
  k.Number("拦经等级2", s.rob_bible_max_level, 100);
  k.Switch("自动药园种植", s.auto_herb_garden, false);
  k.Number("经验树伙伴", s.exp_tree_partner, 0);
  k.Number("经验树伙伴2", s.exp_tree_partner_2, 0);
  k.Number("发财树伙伴", s.money_tree_partner, 0);
  k.Number("经验树品质", s.exp_tree_seed_quality, 1);
  k.Number("发财树品质", s.money_tree_seed_quality, 1);
  k.Switch("自动寻宝", s.auto_treasure_hunt, true);
  k.Number("寻宝出拳", s.treasure_hunt_fist, 0);
  k.Switch("寻宝孤注", s.treasure_hunt_all_in, false);
  k.Switch("自动六道", s.auto_tower, false);
  k.Number("六道出售", s.tower_sell_mode, 0);
  k.Switch("六道卡25", s.tower_hold_at_layer_25, false);
  k.Number("六道战败次数", s.tower_max_defeats, 10);
  k.Switch("六道定时", s.tower_timed, false);
  k.Text("六道时间", s.tower_start_time, "20:00");
  k.Switch("自动竞技", s.auto_arena, false);
  k.Number("竞技等级", s.arena_level_margin, 100);
  k.Switch("竞技定时", s.arena_timed, false);
  k.Text("竞技时间", s.arena_start_time, "23:00");
  k.Switch("自动英雄副本", s.auto_hero_missions, false);
  k.Number("英雄副本起始", s.hero_mission_first_town, 4);
  k.Switch("英雄定时", s.hero_mission_timed, false);
  k.Text("英雄时间", s.hero_mission_start_time, "23:00");
  k.Switch("自动主线副本", s.auto_main_mission, false);
  k.Switch("主线最高副本", s.main_mission_use_highest, true);
  k.Number("主线副本ID", s.main_mission_id, 0);
  k.Number("主线体力", s.main_mission_energy_reserve, 100);
  k.Switch("主线定时", s.main_mission_timed, false);
  k.Text("主线时间", s.main_mission_start_time, "22:00");
  k.Number("主线模式", s.main_mission_mode, 1);
  k.Switch("主线物品", s.main_mission_sell_drops, false);
  k.Switch("自动神秘购买", s.auto_mystery_shop, false);
  for (size_t n = 1; n <= s.mystery_shop_categories.size(); ++n) {
    // One switch per category, numbered from 1: element [0] is 神秘清单_1.
    k.Switch("神秘清单_" + std::to_string(n), s.mystery_shop_categories[n - 1], false);
  }
  k.Text("神秘其他", s.mystery_shop_extra_items, "");
  k.Switch("自动多人副本", s.auto_multiple_mission, false);
  k.Switch("多人副本队伍", s.multiple_mission_create_team, false);
  k.Switch("自动群英战", s.auto_heroes_war, false);
  k.Number("群英战鼓舞战力", s.heroes_war_buff_level, 0);
  k.Switch("群英战阅历鼓舞", s.heroes_war_buff_experience, false);
  k.Switch("群英战元宝鼓舞", s.heroes_war_buff_ingots, false);
  // Kind by kind: the eight keys of boss kind 1, then those of kind 2, then kind 3.
  for (size_t n = 1; n <= 3; ++n) {
    // For n = 2 the keys end in "_2" and bind element [1] of each boss array.
    const std::string suffix = "_" + std::to_string(n);
    const size_t i = n - 1;
    k.Switch("自动世界BOSS" + suffix, s.world_boss_enabled[i], false);
    k.Number("BOSS鼓舞战力" + suffix, s.world_boss_buff_level[i], 0);
    k.Switch("BOSS阅历鼓舞" + suffix, s.world_boss_buff_experience[i], false);
    k.Switch("BOSS元宝鼓舞" + suffix, s.world_boss_buff_ingots[i], false);
    k.Number("BOSS复活血量" + suffix, s.world_boss_cd_clear_hp[i], 10000);
    k.Number("BOSS元宝复活" + suffix, s.world_boss_cd_clear_count[i], 0);
    k.Number("BOSS浴火血量" + suffix, s.world_boss_reborn_hp[i], 8000);
    k.Number("BOSS浴火间隔" + suffix, s.world_boss_reborn_interval[i], 0);
  }
  k.JsonValue("材料收集", s.material_collection);
  k.JsonValue("制作卷过滤", s.scroll_sell_rules);
  return k.Take();
}

QString AccountSettingsFilePath(const AccountSession& session) {
  // Server 12 with account key abc gives 脚本/12_abc.ini in the run directory.
  std::string name = std::to_string(session.account.server_id) + "_" +
                     session.connection.account_key + ".ini";
  return RunDirPath({"脚本", name});
}

void LoadAccountSettings(AccountSession& session) {
  const ProfileFile file = SettingsFile(session);

  // The hot key is read before the account keys; a missing KEY gives 0, which means none.
  g_app.hotkey_index = TextToInt32(file.GetString(kHotKeySection, "KEY", "0"));
  // Only F1..F12 are offered; anything else in a hand-edited file means none.
  if (g_app.hotkey_index < 0 || g_app.hotkey_index > 12) g_app.hotkey_index = 0;
  g_app.hide_tray_icon = file.GetString(kHotKeySection, "图标", kFalse) == kTrue ? 1 : 0;
  // Marks the hot key as this run's choice, so later saves write it into files that name another.
  g_app.hotkey_set = 1;
  // With no key named, an earlier account's hot key stays registered.
  if (g_app.hotkey_index > 0) {
    // The earlier registration is dropped first. A registration that returns 0 failed, and then
    // the released callback runs if one is installed.
    if (g_app.hotkey_id != 0) UnregisterHotKey(g_app.hotkey_id);
    g_app.hotkey_id = RegisterHotKey(g_app.hotkey_index);
    if (g_app.hotkey_id == 0) {
      if (auto released = g_on_hot_key_released) released();
    }
  }

  ReadSettingKeys(file, session.settings);
  // settings_loaded turns true only after every key has been read, defaults included.
  session.settings_loaded = true;
}

void ReadAccountSettingsFile(const AccountSession& session, AccountSettings& settings) {
  // Reads into the caller's struct only; the hot key, settings_loaded and the session stay
  // untouched.
  ReadSettingKeys(SettingsFile(session), settings);
}

int32_t SaveAccountSettings(AccountSession& session) {
  return SaveAccountSettings(session, session.settings);
}

int32_t SaveAccountSettings(AccountSession& session, const AccountSettings& settings) {
  MakeSettingsFolder();
  ProfileFile file = SettingsFile(session);
  // A hot key this run never set (no settings file loaded, no 设置 pressed) is not the user's:
  // the file keeps the one it names.
  SetHotKeyValues(file);
  // The table is built over a copy, so the caller's struct stays as given. stored holds what the
  // file has now, with defaults for missing keys.
  AccountSettings wanted = settings;
  AccountSettings stored;
  ReadSettingKeys(file, stored);
  const std::vector<AccountSettingKey> keys = AccountSettingKeys(wanted);
  const std::vector<AccountSettingKey> as_stored = AccountSettingKeys(stored);
  // A key missing from the file is always written, even when its value equals the default, so a
  // first save writes every key.
  for (size_t i = 0; i < keys.size(); ++i) {
    const AccountSettingKey& k = keys[i];
    // A value read back as it stands keeps the line the user wrote it in ("055", " 真 ").
    if (file.Get(kBasicSection, k.key) && SameValue(k, as_stored[i])) continue;
    if (k.number && k.is_switch) {
      file.Set(kBasicSection, k.key, *k.number ? kTrue : kFalse);
    } else if (k.number) {
      file.Set(kBasicSection, k.key, std::to_string(*k.number));
    } else if (k.text) {
      file.Set(kBasicSection, k.key, *k.text);
    } else if (k.json) {
      file.Set(kBasicSection, k.key, k.json->ToString());
    }
  }
  // On a failed save this returns 0 and session.settings keeps its old values.
  if (!file.Save()) return 0;
  // Separate settings reach the session only now, after the file holds them. Saving the session's
  // own struct needs no assignment.
  if (&settings != &session.settings) session.settings = std::move(wanted);
  return 1;
}

bool SaveHotKeySettings(const AccountSession& session) {
  MakeSettingsFolder();
  ProfileFile file = SettingsFile(session);
  // Only the hot-key lines are set; every account key stays as the file holds it.
  SetHotKeyValues(file);
  return file.Save();
}

int32_t ReadAutoReconnectSetting(const AccountSession& session) {
  const ProfileFile file = SettingsFile(session);
  // Reads only 自动重连, defaulting to on, so it works before the session's settings are loaded.
  return file.GetString(kBasicSection, "自动重连", kTrue) == kTrue ? 1 : 0;
}
