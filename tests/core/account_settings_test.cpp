/*
 * Tests loading and saving one account's settings file. AccountSettingKeys binds each key of the
 * "基本设置" section to one field of AccountSettings, and LoadAccountSettings and SaveAccountSettings
 * work through that table; the "热键" section holds the hot key and tray-icon choice kept in g_app.
 * Files live in the run directory's "脚本" folder as server id, '_' and account key, ending in
 * ".ini". The tests pin key order, the defaults of a missing file, round trips, how values are
 * parsed, lines a user wrote being kept, symbolic links and failed saves. g_app is reset around
 * each test because loads and saves read and change it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <set>

#include <unistd.h>

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/account_settings.h"
#include "core/app_record.h"
#include "core/hot_key_choice.h"
#include "platform/file_io.h"
#include "platform/profile_file.h"
#include "platform/run_directory.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// The keys of "基本设置" in the order a new file holds them, written out from the settings table
// by hand.
std::vector<std::string> ExpectedKeyOrder() {
  // 69 keys here, 7 after the 24 merchant entries and the 2 JSON keys at the end make the 78
  // single-field keys counted in TableBindsEveryFieldOnce.
  std::vector<const char8_t*> keys = {
      u8"自动重连", u8"自动练功", u8"自动领奖", u8"自动空间签到", u8"自动黄钻奖励",
      u8"自动免费猎命", u8"自动仙旅奇缘", u8"自动培养龙王", u8"自动吉星高照", u8"吉星高照改运",
      u8"自动摘仙桃", u8"仙桃剩余", u8"自动十二生肖", u8"生桃战败次数", u8"自动主线任务",
      u8"自动支线任务", u8"自动精英任务", u8"自动升级奇术", u8"奇术阵法", u8"阵法类别",
      u8"奇术攻法", u8"攻法类别", u8"自动送花", u8"送花数量", u8"送花玩家", u8"自动帮派祭神",
      u8"祭神类别", u8"自动祭拜关公", u8"祭拜类别", u8"自动取经", u8"取经使者", u8"取经定时",
      u8"取经时间", u8"自动拦经", u8"拦经使者", u8"拦经等级1", u8"拦经等级2", u8"自动药园种植",
      u8"经验树伙伴", u8"经验树伙伴2", u8"发财树伙伴", u8"经验树品质", u8"发财树品质",
      u8"自动寻宝", u8"寻宝出拳", u8"寻宝孤注", u8"自动六道", u8"六道出售", u8"六道卡25",
      u8"六道战败次数", u8"六道定时", u8"六道时间", u8"自动竞技", u8"竞技等级", u8"竞技定时",
      u8"竞技时间", u8"自动英雄副本", u8"英雄副本起始", u8"英雄定时", u8"英雄时间",
      u8"自动主线副本", u8"主线最高副本", u8"主线副本ID", u8"主线体力", u8"主线定时",
      u8"主线时间", u8"主线模式", u8"主线物品", u8"自动神秘购买"};
  std::vector<std::string> out;
  for (const char8_t* k : keys) out.push_back(Gbk(k));
  // The merchant keys run 1 to 24, with no padding on the number.
  for (int n = 1; n <= 24; ++n) out.push_back(Gbk(u8"神秘清单_") + std::to_string(n));
  for (const char8_t* k : {u8"神秘其他", u8"自动多人副本", u8"多人副本队伍", u8"自动群英战",
                           u8"群英战鼓舞战力", u8"群英战阅历鼓舞", u8"群英战元宝鼓舞"}) {
    out.push_back(Gbk(k));
  }
  // World-boss keys are grouped by boss: all eight for boss 1, then boss 2, then boss 3.
  for (int n = 1; n <= 3; ++n) {
    for (const char8_t* k : {u8"自动世界BOSS_", u8"BOSS鼓舞战力_", u8"BOSS阅历鼓舞_",
                             u8"BOSS元宝鼓舞_", u8"BOSS复活血量_", u8"BOSS元宝复活_",
                             u8"BOSS浴火血量_", u8"BOSS浴火间隔_"}) {
      out.push_back(Gbk(k) + std::to_string(n));
    }
  }
  out.push_back(Gbk(u8"材料收集"));
  out.push_back(Gbk(u8"制作卷过滤"));
  return out;
}

// The record a missing file gives, set field by field from the settings table.
AccountSettings ExpectedDefaults() {
  // Any field not set here must load as zero, empty text or null JSON.
  AccountSettings s;
  s.auto_reconnect = s.auto_practice = s.auto_claim_awards = s.auto_zone_sign_in = 1;
  s.auto_yellow_diamond_gift = s.auto_fate_hunt = s.auto_travel_event = s.auto_feed_pet = 1;
  s.auto_roll_cake = s.auto_get_peach = s.auto_zodiac = s.auto_treasure_hunt = 1;
  s.main_mission_use_highest = 1;
  s.roll_cake_target_face = 1;
  s.peach_max_defeats = 10;
  s.flower_count = 1;
  s.faction_incense_type = 1;
  s.worship_mars_incense_type = 1;
  s.take_bible_start_time = "23:00";
  s.rob_bible_envoy = -1;
  s.rob_bible_min_level = 40;
  s.rob_bible_max_level = 100;
  s.exp_tree_seed_quality = 1;
  s.money_tree_seed_quality = 1;
  s.tower_max_defeats = 10;
  s.tower_start_time = "20:00";
  s.arena_level_margin = 100;
  s.arena_start_time = "23:00";
  s.hero_mission_first_town = 4;
  s.hero_mission_start_time = "23:00";
  s.main_mission_energy_reserve = 100;
  s.main_mission_start_time = "22:00";
  s.main_mission_mode = 1;
  // The world-boss lists hold one value per boss, three each.
  s.world_boss_cd_clear_hp = {10000, 10000, 10000};
  s.world_boss_reborn_hp = {8000, 8000, 8000};
  s.material_collection = ParseJson("{}");
  s.scroll_sell_rules = ParseJson("{}");
  return s;
}

// Shows the kind with the value, so a mismatch in kind is as visible as one in value; an entry
// with no pointer set prints "unbound".
std::string ValueText(const AccountSettingKey& k) {
  if (k.number) return (k.is_switch ? "switch " : "number ") + std::to_string(*k.number);
  if (k.text) return "text " + *k.text;
  if (k.json) return "json " + k.json->ToString();
  return "unbound";
}

// Compares two records through the table, so each field the table binds is covered; both key lists
// come from the same function, so entry i names the same key on each side.
void ExpectSameSettings(AccountSettings& actual, AccountSettings& expected) {
  std::vector<AccountSettingKey> a = AccountSettingKeys(actual);
  std::vector<AccountSettingKey> e = AccountSettingKeys(expected);
  ASSERT_EQ(a.size(), e.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(ValueText(a[i]), ValueText(e[i])) << a[i].key;
}

// Collects the text before '=' of each line between "[section]" and the next header, splitting on
// CR LF as a new file writes it.
std::vector<std::string> KeysOfSection(const std::string& file, const std::string& section) {
  std::vector<std::string> keys;
  bool inside = false;
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find("\r\n", start);
    std::string line = file.substr(start, end - start);
    start = end + 2;
    if (!line.empty() && line[0] == '[') {
      // Any header switches collecting on or off, so a section that appears twice is collected
      // twice.
      inside = line == "[" + section + "]";
    } else if (inside) {
      keys.push_back(line.substr(0, line.find('=')));
    }
  }
  return keys;
}

// Server 7 and key 10001 name the file "脚本/7_10001.ini"; the fake registrar records the hot-key
// calls loads make.
class AccountSettingsTest : public ::testing::Test {
 protected:
  AccountSettingsTest() {
    session_.account.server_id = 7;
    session_.connection.account_key = "10001";
    g_app = AppRecord();
  }
  ~AccountSettingsTest() override { g_app = AppRecord(); }

  // A missing file reads as empty text.
  std::string FileText() { return ReadFileBytes(AccountSettingsFilePath(session_)).value_or(""); }

  ScopedRunDirectory run_dir_;
  FakeHotKeyRegistrar hot_keys_;
  AccountSession session_;
};

// Each entry must point at one non-null field and no two may share it; a field is told apart by
// the address of whichever pointer is set.
TEST_F(AccountSettingsTest, TableBindsEveryFieldOnce) {
  AccountSettings s;
  std::vector<AccountSettingKey> keys = AccountSettingKeys(s);
  std::vector<std::string> names;
  std::set<const void*> fields;
  for (const AccountSettingKey& k : keys) {
    names.push_back(k.key);
    const void* field = k.number ? static_cast<const void*>(k.number)
                        : k.text ? static_cast<const void*>(k.text)
                                 : static_cast<const void*>(k.json);
    EXPECT_NE(field, nullptr) << k.key;
    EXPECT_TRUE(fields.insert(field).second) << k.key << " shares its field";
  }
  EXPECT_EQ(names, ExpectedKeyOrder());
  // 78 fields of one key each, 24 merchant categories, eight world-boss lists of three.
  EXPECT_EQ(keys.size(), 78u + 24u + 24u);
}

// A default-built record is all zero, empty text or null JSON; the nonzero defaults come only from
// a load.
TEST_F(AccountSettingsTest, NewRecordIsAllZeroUntilLoaded) {
  AccountSettings zero;
  for (const AccountSettingKey& k : AccountSettingKeys(zero)) {
    EXPECT_TRUE(k.number ? *k.number == 0 : k.text ? k.text->empty() : !*k.json) << k.key;
  }
}

// The defaults leave g_app's hot key index and icon flag at 0 and register no hot key.
TEST_F(AccountSettingsTest, MissingFileGivesTheDefaults) {
  LoadAccountSettings(session_);
  AccountSettings expected = ExpectedDefaults();
  ExpectSameSettings(session_.settings, expected);
  EXPECT_TRUE(session_.settings.material_collection.IsObject());
  EXPECT_EQ(g_app.hotkey_index, 0);
  EXPECT_EQ(g_app.hide_tray_icon, 0);
  EXPECT_TRUE(hot_keys_.calls.empty());
  // Loading never writes the file.
  EXPECT_FALSE(QFileInfo::exists(AccountSettingsFilePath(session_)));
}

// Gives each entry a value unlike its default and unlike every other entry: switches the opposite
// of their default, numbers -1000*n-7 (the third entry gets -3007), texts and JSON carrying n, so
// a value read into the wrong field fails.
TEST_F(AccountSettingsTest, EverySlotSurvivesSaveAndLoad) {
  int n = 0;
  for (AccountSettingKey& k : AccountSettingKeys(session_.settings)) {
    ++n;
    if (k.number && k.is_switch) {
      *k.number = k.default_value == Gbk(u8"真") ? 0 : 1;
    } else if (k.number) {
      *k.number = -1000 * n - 7;
    } else if (k.text) {
      *k.text = Gbk(u8"文本") + std::to_string(n);
    } else {
      *k.json = ParseJson("[[" + std::to_string(n) + ",1,5]]");
    }
  }
  // The hot key index and icon flag are saved with the account file and come back into g_app on
  // load.
  g_app.hotkey_index = 4;
  g_app.hide_tray_icon = 1;
  ASSERT_EQ(SaveAccountSettings(session_), 1);

  AccountSession fresh;
  fresh.account.server_id = 7;
  fresh.connection.account_key = "10001";
  // g_app is reset so the loaded hot key cannot be left over from before the save.
  g_app = AppRecord();
  LoadAccountSettings(fresh);
  ExpectSameSettings(fresh.settings, session_.settings);
  EXPECT_EQ(g_app.hotkey_index, 4);
  EXPECT_EQ(g_app.hide_tray_icon, 1);
}

// A new file starts with "热键" (KEY=0, icon 假), then "基本设置" with its keys in table order; switches
// are written as 真 or 假 and a null JSON value as "null".
TEST_F(AccountSettingsTest, NewFileHoldsTheKeysInTableOrder) {
  session_.settings.auto_take_bible = 1;
  session_.settings.auto_rob_bible = 0;
  ASSERT_EQ(SaveAccountSettings(session_), 1);
  const std::string file = FileText();
  EXPECT_EQ(file.rfind(Gbk(u8"[热键]\r\nKEY=0\r\n图标=假\r\n[基本设置]\r\n"), 0), 0u);
  EXPECT_EQ(KeysOfSection(file, Gbk(u8"基本设置")), ExpectedKeyOrder());
  EXPECT_NE(file.find(Gbk(u8"\r\n自动取经=真\r\n")), std::string::npos);
  EXPECT_NE(file.find(Gbk(u8"\r\n自动拦经=假\r\n")), std::string::npos);
  EXPECT_NE(file.find(Gbk(u8"\r\n材料收集=null\r\n")), std::string::npos);
}

// Only the switch text 真, after trimming the blanks around it, reads as on, so "1", "TRUE" and ""
// give 0; numbers take their leading integer, so "abc" gives 0, "12abc" 12 and "-3" -3; text that
// is not JSON leaves the field null.
TEST_F(AccountSettingsTest, ValueForms) {
  QDir().mkpath(RunDirPath({Gbk(u8"脚本")}));
  const QString path = AccountSettingsFilePath(session_);
  struct Case {
    const char8_t* key;
    const char8_t* value;
    int32_t AccountSettings::*field;
    int32_t expected;
  } cases[] = {
      {u8"自动重连", u8"真", &AccountSettings::auto_reconnect, 1},
      {u8"自动练功", u8"1", &AccountSettings::auto_practice, 0},
      {u8"自动领奖", u8"TRUE", &AccountSettings::auto_claim_awards, 0},
      {u8"自动寻宝", u8"", &AccountSettings::auto_treasure_hunt, 0},
      {u8"自动六道", u8" 真 ", &AccountSettings::auto_tower, 1},  // blanks around go
      {u8"仙桃剩余", u8"abc", &AccountSettings::peach_reserve, 0},
      {u8"竞技等级", u8"12abc", &AccountSettings::arena_level_margin, 12},
      {u8"拦经使者", u8"-3", &AccountSettings::rob_bible_envoy, -3},
  };
  // The lines as a user may write them.
  std::string file = Gbk(u8"[基本设置]\r\n");
  for (const Case& c : cases) file += Gbk(c.key) + "=" + Gbk(c.value) + "\r\n";
  file += Gbk(u8"材料收集=not json\r\n制作卷过滤={\"3\":[1,40]}\r\n");
  ASSERT_TRUE(WriteFileAtomically(path, file));
  LoadAccountSettings(session_);
  for (const Case& c : cases) EXPECT_EQ(session_.settings.*c.field, c.expected) << Gbk(c.key);
  EXPECT_FALSE(session_.settings.material_collection);
  EXPECT_EQ(session_.settings.scroll_sell_rules.ToString(), R"({"3":[1,40]})");
}

// KEY is an index the fake registers as "F" and the index; the load registers it, keeps the
// returned id in g_app and takes the icon switch.
TEST_F(AccountSettingsTest, HotKeyFromTheFile) {
  QDir().mkpath(RunDirPath({Gbk(u8"脚本")}));
  AccountSession other;
  other.account.server_id = 8;
  other.connection.account_key = "20002";
  const std::string hot_key = Gbk(u8"热键");
  ASSERT_TRUE(WriteProfileString(AccountSettingsFilePath(session_), hot_key, "KEY", "2"));
  ASSERT_TRUE(
      WriteProfileString(AccountSettingsFilePath(session_), hot_key, Gbk(u8"图标"), Gbk(u8"真")));
  ASSERT_TRUE(WriteProfileString(AccountSettingsFilePath(other), hot_key, "KEY", "0"));

  LoadAccountSettings(session_);
  EXPECT_EQ(hot_keys_.registered_index, 2);
  EXPECT_EQ(g_app.hotkey_id, hot_keys_.last_id);
  EXPECT_EQ(g_app.hide_tray_icon, 1);

  // An account without a hot key leaves the earlier one registered.
  const int id = g_app.hotkey_id;
  // A file whose KEY is 0 sets the index to 0 but keeps the earlier registration and its id.
  LoadAccountSettings(other);
  EXPECT_EQ(g_app.hotkey_index, 0);
  EXPECT_EQ(g_app.hotkey_id, id);
  EXPECT_EQ(hot_keys_.registered_index, 2);

  // A new key replaces the old one; a refused key leaves none.
  ASSERT_TRUE(WriteProfileString(AccountSettingsFilePath(other), hot_key, "KEY", "3"));
  // With registrations refused, the old key is still unregistered before F3 is tried, so g_app
  // ends with index 3 and id 0.
  hot_keys_.refuse = true;
  LoadAccountSettings(other);
  EXPECT_EQ(hot_keys_.calls, (std::vector<std::string>{"register F2",
                                                       "unregister " + std::to_string(id),
                                                       "register F3"}));
  EXPECT_EQ(g_app.hotkey_index, 3);
  EXPECT_EQ(g_app.hotkey_id, 0);
}

// "KEY" and "图标" are the program's hot key: a save writes them once this run has one (a settings
// file loaded it or the hot-key button set it); before that the file keeps its own.
TEST_F(AccountSettingsTest, HotKeyOfTheFileStaysUntilThisRunSetsOne) {
  // Each case writes KEY=5 and icon 真 into this account's file, runs an action and saves: with
  // nothing loaded or this file itself loaded the 5 and 真 stay, while loading another account's
  // file (KEY 0) or the button with index 3 sets this run's hot key, which the save writes over
  // them.
  RecordingMessageBoxes boxes;
  QDir().mkpath(RunDirPath({Gbk(u8"脚本")}));
  AccountSession other;
  other.account.server_id = 8;
  other.connection.account_key = "20002";
  session_.settings_loaded = true;
  const std::string hot_key = Gbk(u8"热键");
  const struct {
    const char* name;
    std::function<void(AccountSession& session, AccountSession& other)> run;
    const char* key;
    const char8_t* icon;
  } cases[] = {
      {"nothing set it", [](AccountSession&, AccountSession&) {}, "5", u8"真"},
      {"another account's file loaded",
       [](AccountSession&, AccountSession& other) { LoadAccountSettings(other); }, "0", u8"假"},
      {"its own file loaded", [](AccountSession& s, AccountSession&) { LoadAccountSettings(s); },
       "5", u8"真"},
      {"the button on another account's window",
       [](AccountSession&, AccountSession& other) {
         // The button takes a listed session, so other is added and the list emptied again so
         // later cases start without it.
         AddSession(other);
         OnHotKeySetButton(g_sessions.back(), 3, false);
         ReleaseAllSessions();
       },
       "3", u8"假"},
  };
  for (const auto& c : cases) {
    // Reset for each case so none inherits the hot key the case before set.
    g_app = AppRecord();
    ASSERT_TRUE(WriteProfileString(AccountSettingsFilePath(session_), hot_key, "KEY", "5"));
    ASSERT_TRUE(
        WriteProfileString(AccountSettingsFilePath(session_), hot_key, Gbk(u8"图标"), Gbk(u8"真")));
    c.run(session_, other);
    ASSERT_EQ(SaveAccountSettings(session_), 1) << c.name;
    EXPECT_EQ(ReadProfileString(AccountSettingsFilePath(session_), hot_key, "KEY", ""), c.key)
        << c.name;
    EXPECT_EQ(ReadProfileString(AccountSettingsFilePath(session_), hot_key, Gbk(u8"图标"), ""),
              Gbk(c.icon))
        << c.name;
  }
}

TEST_F(AccountSettingsTest, FileNames) {
  ASSERT_EQ(SaveAccountSettings(session_), 1);
  EXPECT_TRUE(QFileInfo(RunDirPath({Gbk(u8"脚本")})).isDir());
  EXPECT_TRUE(QFileInfo::exists(run_dir_.path() + QStringLiteral(u"/脚本/7_10001.ini")));

  // The same key on another server has a file of its own.
  AccountSession other = session_;
  // The same key under server 8 gets its own file, so the server id is part of the name.
  other.account.server_id = 8;
  ASSERT_EQ(SaveAccountSettings(other), 1);
  EXPECT_TRUE(QFileInfo::exists(run_dir_.path() + QStringLiteral(u"/脚本/8_10001.ini")));

  // A key with path characters stays in the folder.
  other.connection.account_key = "../../evil";
  ASSERT_EQ(SaveAccountSettings(other), 1);
  EXPECT_TRUE(QFileInfo::exists(run_dir_.path() + QStringLiteral(u"/脚本/8_.._.._evil.ini")));
  // No file landed in the run directory itself, so the ".." in the key did not reach out of "脚本".
  EXPECT_EQ(QDir(run_dir_.path()).entryList(QDir::Files), QStringList());
}

// A settings file kept in another folder through a symbolic link: the save writes the folder's
// file and the link stays; a link to a file that is not there is not replaced.
TEST_F(AccountSettingsTest, AFileKeptThroughALinkStaysThere) {
  const QString shared = run_dir_.path() + QStringLiteral("/shared");
  const QString target = shared + QStringLiteral("/7_10001.ini");
  const QString link = AccountSettingsFilePath(session_);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
  ASSERT_TRUE(QDir().mkdir(shared));
  // The link is relative and its target does not exist yet.
  ASSERT_EQ(::symlink("../shared/7_10001.ini", QFile::encodeName(link).constData()), 0);

  // A save through a link whose target is missing returns 0 and does not create the target.
  EXPECT_EQ(SaveAccountSettings(session_), 0);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(target));

  ASSERT_TRUE(WriteFileAtomically(target, Gbk(u8"[基本设置]\r\n送花玩家=小明\r\n")));
  LoadAccountSettings(session_);
  EXPECT_EQ(session_.settings.flower_target_player, Gbk(u8"小明"));
  session_.settings.flower_target_player = Gbk(u8"小红");
  // Once the target exists, the save writes it through the link and the link stays a link.
  ASSERT_EQ(SaveAccountSettings(session_), 1);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
  EXPECT_NE(ReadFileBytes(target).value_or("").find(Gbk(u8"\r\n送花玩家=小红\r\n")),
            std::string::npos);
  // System entries are listed as well, and the folder holds nothing but the link.
  EXPECT_EQ(QDir(QFileInfo(link).absolutePath()).entryList(QDir::Files | QDir::System),
            QStringList{QStringLiteral("7_10001.ini")});
}

// The bytes of a UTF-8 text as they stand in a file.
std::string U8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Counts matches including overlapping ones, since each search resumes one byte after the last
// match.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A settings file a user edited elsewhere (UTF-8 from a Linux editor, Notepad's "UTF-8 with
// BOM", CR line ends, a value in quotes, a filter kind the window has no row for) is read as it
// stands; a save adds what it lacks in its own encoding and line ends, and a save that changes
// nothing leaves its bytes as they were.
TEST_F(AccountSettingsTest, FilesEditedElsewhereAreReadAndKept) {
  // Each case sets the encoding, a leading byte-order mark or none, and the line end used for
  // every line of the file.
  struct Case {
    const char* name;
    bool utf8;
    const char* mark;
    const char* end;
  } cases[] = {
      {"UTF-8", true, "", "\n"},
      {"UTF-8 with mark", true, "\xEF\xBB\xBF", "\r\n"},
      {"UTF-8 with mark, CR", true, "\xEF\xBB\xBF", "\r"},
      {"GBK, CR", false, "", "\r"},
  };
  QDir().mkpath(RunDirPath({Gbk(u8"脚本")}));
  for (const Case& c : cases) {
    // Encodes each line the way the case's file holds it.
    auto text = [&](std::u8string_view t) { return c.utf8 ? U8(t) : Gbk(t); };
    std::string before = c.mark;
    for (std::u8string_view line :
         {u8"[基本设置]", u8"自动重连=假", u8"仙桃剩余=55", u8"送花玩家=\" 小明 \"",
          u8"制作卷过滤={\"999\":[true,5]}"}) {
      (before += text(line)) += c.end;
    }
    const QString path = AccountSettingsFilePath(session_);
    ASSERT_TRUE(WriteFileAtomically(path, before));
    g_app = AppRecord();
    LoadAccountSettings(session_);
    EXPECT_EQ(session_.settings.auto_reconnect, 0) << c.name;
    EXPECT_EQ(session_.settings.peach_reserve, 55) << c.name;
    // auto_practice is not in the file, so it takes its default 1.
    EXPECT_EQ(session_.settings.auto_practice, 1) << c.name;
    // The quotes around the value are dropped and the blanks inside them kept.
    EXPECT_EQ(session_.settings.flower_target_player, Gbk(u8" 小明 ")) << c.name;
    // Filter kind 999 is kept as read.
    EXPECT_EQ(session_.settings.scroll_sell_rules.ToString(), R"({"999":[true,5]})") << c.name;

    ASSERT_EQ(SaveAccountSettings(session_), 1) << c.name;
    const std::string saved = FileText();
    // The saved file begins with the original bytes, mark included.
    EXPECT_EQ(saved.rfind(before, 0), 0u) << c.name;  // its lines kept, the rest added after
    EXPECT_EQ(Count(saved, text(u8"[基本设置]")), 1u) << c.name;
    EXPECT_EQ(Count(saved, text(u8"[热键]")), 1u) << c.name;
    EXPECT_EQ(Count(saved, text(u8"自动练功=真") + c.end), 1u) << c.name;
    // 5 original lines, 122 keys the file lacked and 3 hot-key lines give 130 line ends, which is
    // 4 + 126.
    EXPECT_EQ(Count(saved, c.end), 4 + ExpectedKeyOrder().size()) << c.name;
    // A CR file must hold no '\n' at all, and in the others each '\n' belongs to a line end of the
    // case's kind.
    EXPECT_EQ(Count(saved, "\n"), std::string(c.end) == "\r" ? 0u : Count(saved, c.end)) << c.name;

    AccountSession fresh = session_;
    fresh.settings = AccountSettings();
    LoadAccountSettings(fresh);
    ExpectSameSettings(fresh.settings, session_.settings);
    EXPECT_EQ(fresh.settings.flower_target_player, Gbk(u8" 小明 ")) << c.name;

    // Saving settings that did not change writes the same bytes again.
    ASSERT_EQ(SaveAccountSettings(fresh), 1) << c.name;
    EXPECT_EQ(FileText(), saved) << c.name;
  }
}

// A value read back as it stands keeps the line it was written in; one that changed is written
// so that it reads back as it is.
TEST_F(AccountSettingsTest, UnchangedValuesKeepTheirLines) {
  QDir().mkpath(RunDirPath({Gbk(u8"脚本")}));
  ASSERT_EQ(SaveAccountSettings(session_), 1);
  std::string file = FileText();
  // Lines as a user may write them: blanks around '=', a leading zero, blanks around a switch and
  // a value in single quotes.
  const std::string odd = Gbk(u8"仙桃剩余 = 007\r\n自动六道= 真 \r\n送花玩家 = ' 小明 '\r\n");
  file.insert(file.find(Gbk(u8"[基本设置]\r\n")) + Gbk(u8"[基本设置]\r\n").size(), odd);
  ASSERT_TRUE(WriteFileAtomically(AccountSettingsFilePath(session_), file));
  LoadAccountSettings(session_);
  // 007 reads as 7.
  EXPECT_EQ(session_.settings.peach_reserve, 7);
  EXPECT_EQ(session_.settings.auto_tower, 1);
  ASSERT_EQ(SaveAccountSettings(session_), 1);
  // Each of these values reads back as it was loaded, so its line is kept byte for byte.
  EXPECT_EQ(FileText(), file);

  // A value with quotes inside and a trailing blank is written wrapped in double quotes and reads
  // back unchanged.
  session_.settings.flower_target_player = Gbk(u8"\"小明\" ");
  ASSERT_EQ(SaveAccountSettings(session_), 1);
  EXPECT_NE(FileText().find(Gbk(u8"送花玩家=\"\"小明\" \"\r\n")), std::string::npos);
  AccountSession fresh = session_;
  LoadAccountSettings(fresh);
  EXPECT_EQ(fresh.settings.flower_target_player, Gbk(u8"\"小明\" "));
}

// Only the start makes the run directory; a save after it was removed fails and makes nothing.
TEST_F(AccountSettingsTest, SavesNeverMakeTheRunDirectory) {
  // With the run directory gone, both the account save and the hot-key save fail, and neither
  // makes the folder again.
  ASSERT_TRUE(QDir(run_dir_.path()).removeRecursively());
  g_app.hotkey_set = 1;
  EXPECT_EQ(SaveAccountSettings(session_), 0);
  EXPECT_FALSE(SaveHotKeySettings(session_));
  EXPECT_FALSE(QFileInfo::exists(run_dir_.path()));
}

// The running settings become the saved ones only once the file holds them.
TEST_F(AccountSettingsTest, AFailedSaveChangesNoRunningSetting) {
  // A plain file where "脚本" belongs makes the save fail, and the running value stays 1.
  ASSERT_TRUE(WriteFileAtomically(RunDirPath({Gbk(u8"脚本")}), "not a folder"));
  session_.settings.peach_reserve = 1;
  AccountSettings edited = session_.settings;
  edited.peach_reserve = 2;
  EXPECT_EQ(SaveAccountSettings(session_, edited), 0);
  EXPECT_EQ(session_.settings.peach_reserve, 1);
  ASSERT_TRUE(QFile::remove(RunDirPath({Gbk(u8"脚本")})));
  // With that file removed the same save succeeds and the edited value 2 is taken up.
  EXPECT_EQ(SaveAccountSettings(session_, edited), 1);
  EXPECT_EQ(session_.settings.peach_reserve, 2);
}

TEST_F(AccountSettingsTest, UnwritableFolderIsReported) {
  // A plain file where the folder "脚本" belongs.
  ASSERT_TRUE(WriteFileAtomically(RunDirPath({Gbk(u8"脚本")}), "not a folder"));
  // The save reports failure with 0.
  EXPECT_EQ(SaveAccountSettings(session_), 0);
}

}  // namespace
