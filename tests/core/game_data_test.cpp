/*
 * Tests filling the global g_game_data from the game's declarations file in the run directory, and
 * ReadGameData, which finds each table by a name marker matched in any letter case, cuts it at the
 * first closing brace and semicolon and turns it into a Json object keyed by text, leaving it null
 * when any step fails. Texts stay GBK bytes throughout, so a GBK trail byte equal to a backslash
 * must not start an escape inside a text.
 */
#include "core/game_data.h"

#include <gtest/gtest.h>

#include <string>

#include "core/protocol.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// The declarations as the game client's file holds them, with text outside the tables that
// nothing reads. 乗 ends in the byte of a backslash in GBK.
const char8_t kGameFile[] =
    u8R"(package data {
public class Constants {
  public static const _clientUrl:String = "http://res.example/game\v2/";
  public static var TYPES:OBJECT = {1:["武器"],10003:["材料"]};
  public static var Items:Object = {257:["回春丹",10003,0,0,1,5],258:["乗",1,0,0,3,20]};
  public static var ItemUpgrade:Object = {1:["+1"]};
  public static var EquipJob:Object = {258:[1,2]};
  public static var Sections:Object = {11:[1,"section",2]};
  public static var Missions:Object = {10203:[11,"mission"]};
  public static var Monsters:Object = {1:[4001,"怪物"]};
  public static var Quests:Object = {101:[1,0,10,"主线任务"]};
  public static var Towns:Object = {1:["town one",1,{"ShenMiShangRen":[30101]},1],4:["town four",1,{"ShenMiShangRen":[30401]},4]};
  public static var Roles:Object = {1:["role"]};
  public static var _reelProductData:Object = {3001:[258]};
}
})";

// Gives the GBK bytes the file holds on disk.
std::string GameFileText() { return Gbk(kGameFile); }

// Gives one column of a row as JSON text, so texts come back quoted, as "\"+1\"" shows.
std::string Row(const Json& table, const char* key, size_t column) {
  return table.Member(key).At(column).ToString();
}

// The destructor puts an empty GameData back into the global so no loaded table reaches later
// tests; the log box records what loading writes.
class GameDataLoad : public ::testing::Test {
 protected:
  ~GameDataLoad() override { g_game_data = GameData(); }
  ScopedRunDirectory run_dir_;
  RecordingLogBox log_;
};

}  // namespace

TEST_F(GameDataLoad, WithoutTheFileEveryTableIsEmptyAndOneLineSaysSo) {
  // Set beforehand to prove a load without the file clears old values.
  g_game_data.client_url = "left over";
  LoadGameData();
  EXPECT_EQ(g_game_data.client_url, "");
  const Json* tables[] = {&g_game_data.types,
                          &g_game_data.items,
                          &g_game_data.item_upgrade,
                          &g_game_data.equip_job,
                          &g_game_data.sections,
                          &g_game_data.missions,
                          &g_game_data.monsters,
                          &g_game_data.quests,
                          &g_game_data.towns,
                          &g_game_data.roles,
                          &g_game_data.reel_product_data};
  for (const Json* table : tables) EXPECT_FALSE(*table);
  EXPECT_NE(log_.text.find(Gbk(u8"缺少游戏数据文件Quorlib.dll，游戏数据表为空\r\n")),
            std::string::npos)
      << log_.text;
  // The first line break being the last two characters means the log is exactly one line.
  EXPECT_EQ(log_.text.find("\r\n"), log_.text.size() - 2) << "one line";
  // The protocol tables are loaded first, whatever becomes of the file.
  EXPECT_TRUE(g_schema.IsObject());
  EXPECT_TRUE(LookupAction("Mod_Town_Base", "enter_town").found);
}

TEST_F(GameDataLoad, ReadsEveryTableFromTheRunDirectory) {
  ASSERT_TRUE(WriteFileAtomically(RunDirPath({"Quorlib.dll"}), GameFileText()));
  LoadGameData();
  EXPECT_EQ(log_.text, "");
  // Taken as written, backslash and all.
  EXPECT_EQ(g_game_data.client_url, "http://res.example/game\\v2/");
  EXPECT_EQ(JsonToText(g_game_data.types.Member("10003").At(0).get()), Gbk(u8"材料"));
  EXPECT_EQ(JsonToText(g_game_data.items.Member("257").At(0).get()), Gbk(u8"回春丹"));
  // The closing quote right after the backslash byte must still end the text, or the row would
  // swallow what follows.
  EXPECT_EQ(JsonToText(g_game_data.items.Member("258").At(0).get()), Gbk(u8"乗"));
  // Column 5 counting from zero, where the name is column 0.
  EXPECT_EQ(Row(g_game_data.items, "258", 5), "20");
  EXPECT_EQ(Row(g_game_data.item_upgrade, "1", 0), "\"+1\"");
  EXPECT_EQ(g_game_data.equip_job.Member("258").ToString(), "[1,2]");
  EXPECT_EQ(Row(g_game_data.sections, "11", 2), "2");
  EXPECT_EQ(Row(g_game_data.missions, "10203", 0), "11");
  EXPECT_EQ(JsonToText(g_game_data.monsters.Member("1").At(1).get()), Gbk(u8"怪物"));
  EXPECT_EQ(JsonToText(g_game_data.quests.Member("101").At(3).get()), Gbk(u8"主线任务"));
  // An object inside a row stays an object, reachable by member name.
  EXPECT_EQ(g_game_data.towns.Member("4").At(2).Member("ShenMiShangRen").ToString(), "[30401]");
  EXPECT_EQ(Row(g_game_data.towns, "4", 3), "4");
  EXPECT_EQ(Row(g_game_data.roles, "1", 0), "\"role\"");
  EXPECT_EQ(Row(g_game_data.reel_product_data, "3001", 0), "258");
}

TEST(ReadGameData, CutsEachTableAtTheFirstClosingBraceAndSemicolon) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string text;
    const char* items;  // the "Items" table as text; "null" for none
  } cases[] = {
      {"plain", "Items:Object = {1:[1]};", R"({"1":[1]})"},
      {"marker in another letter case", "iTEMS:oBJECT = {1:[1]};", R"({"1":[1]})"},
      {"no marker", "Item:Object = {1:[1]};", "null"},
      {"no closing", "Items:Object = {1:[1]}", "null"},
      {"a closing inside a text cuts the table", R"(Items:Object = {1:["a};b"]};)", "null"},
      {"the text ends at a zero byte", "Roles:Object = {};\0Items:Object = {1:[1]};"s, "null"},
      {"a table that does not parse", "Items:Object = {1:[1,]};", "null"},
      {"the first marker wins", "Items:Object = {1:[1]};Items:Object = {2:[2]};", R"({"1":[1]})"},
      {"texts are GBK", Gbk(u8"Items:Object = {1:[\"乗\"],2:[\"a\"]};"),
       "{\"1\":[\""
       "\x81\\\\"
       "\"],\"2\":[\"a\"]}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadGameData(c.text).items.ToString(), c.items);
  }
}

// The address runs from the first quote after the marker to the next quote with no escapes, so
// "a\"b" gives "a" and a backslash; the marker needs its leading underscore, and a missing closing
// quote gives empty text.
TEST(ReadGameData, ClientUrlIsTheTextBetweenTheQuotes) {
  struct Case {
    const char* text;
    const char* url;
  } cases[] = {
      {R"(var _clientUrl:String = "http://res.example/";)", "http://res.example/"},
      {R"(var _CLIENTURL:string = "http://res.example/";)", "http://res.example/"},
      {R"(_clientUrl:String = "a\"b";)", "a\\"},
      {R"(_clientUrl:String = "http://res.example/)", ""},
      {R"(clientUrl:String = "http://res.example/";)", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadGameData(c.text).client_url, c.url);
  }
}
