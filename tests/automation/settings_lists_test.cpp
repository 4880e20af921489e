// The settings window's choice lists, from the account's lists and the game tables.
#include "automation/settings_lists.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>

#include "core/account_session.h"
#include "core/game_data.h"

namespace {

class SettingsListsTest : public ::testing::Test {
 protected:
  // Resets the global tables that each test writes.
  ~SettingsListsTest() override { g_game_data = GameData(); }
};

TEST_F(SettingsListsTest, TownsAreMarkedByTheTownKeyAndHeroTownsStartAtKeyFour) {
  // Table ids 100 to 121 carry town keys 0 to 21 in element 3 and names T0 to T21; id 200 has no
  // key element at all.
  std::string towns = "{";
  for (int key = 0; key <= 21; ++key) {
    if (key > 0) towns += ",";
    towns += "\"" + std::to_string(100 + key) + "\":[0,\"T" + std::to_string(key) + "\",0," +
             std::to_string(key) + "]";
  }
  g_game_data.towns = ParseJson(towns + ",\"200\":[0,\"noKey\"]}");
  AccountSession session;
  session.player.town_key = 5;
  const TownChoiceLists lists = TownChoices(session);
  // Only keys 1 to 20 are kept: key 0, key 21 and the keyless town are left out.
  ASSERT_EQ(lists.map_towns.size(), 20u);
  for (int key = 1; key <= 20; ++key) {
    const ChoiceItem& item = lists.map_towns[static_cast<size_t>(key - 1)];
    // With town_key 5, keys up to 5 get the tick mark and later ones the cross; data is the table
    // id, so key 3 gives 103.
    EXPECT_EQ(item.text, "T" + std::to_string(key) + (key <= 5 ? "-√" : "-×"));
    EXPECT_EQ(item.data, 100 + key);
  }
  // Hero towns are keys 4 to 20, 17 entries, the same items as map_towns[3] through map_towns[19].
  ASSERT_EQ(lists.hero_towns.size(), 17u);
  EXPECT_EQ(lists.hero_towns.front(), lists.map_towns[3]);
  EXPECT_EQ(lists.hero_towns.back(), lists.map_towns[19]);
}

TEST_F(SettingsListsTest, AccountListsKeepTheirOrderAndLeaveOutWhatDoesNotBelong) {
  AccountSession session;
  session.player.main_role_id = 7;
  for (auto [id, name, level] : {std::tuple{9, "ann", 60}, {7, "me", 55}, {3, "bo", 12}}) {
    RoleEntry role;
    role.role_id = id;
    role.name = name;
    role.level = level;
    session.roles.push_back(role);
  }
  for (auto [id, name, kind] :
       {std::tuple{11, "a1", 1}, {12, "f1", 2}, {13, "x", 3}, {14, "a2", 1}}) {
    ResearchEntry entry;
    entry.research_id = id;
    entry.name = name;
    entry.kind = kind;
    session.research.push_back(entry);
  }
  // The main role, id 7, is left out, and the others keep their list order with name and level
  // joined.
  EXPECT_EQ(PartnerChoices(session), (ChoiceList{{"ann-Lv.60", 9}, {"bo-Lv.12", 3}}));
  EXPECT_EQ(ResearchChoices(session, kResearchAttack), (ChoiceList{{"a1", 11}, {"a2", 14}}));
  EXPECT_EQ(ResearchChoices(session, kResearchFormation), (ChoiceList{{"f1", 12}}));
  // Kind 3 still gives its one entry.
  EXPECT_TRUE(ResearchChoices(session, 3).size() == 1);
  session.roles.erase(session.roles.begin());
  session.roles.pop_back();
  // With only the main role left, the partner list is empty.
  EXPECT_TRUE(PartnerChoices(session).empty());
}

TEST_F(SettingsListsTest, ItemListsByKindAndMaterialAmount) {
  g_game_data.items = ParseJson(
      R"({"1":["suitA",1001,0,0,0,0],"2":["pill",1002,0,0,0,5],"3":["mat0",10003,0,0,0,0],)"
      R"("4":["mat2",10003,0,0,0,2],"5":["matNear",10003,0,0,0,0.99999999],"6":["other",7],)"
      R"("7":["matShort",10003]})");
  // Kinds 1001 and 1002 both count as suits.
  EXPECT_EQ(SuitChoices(), (ChoiceList{{"suitA", 1}, {"pill", 2}}));
  // Materials are kind 10003 with a non-zero amount in element 5: 0.99999999 counts, 0 does not,
  // and an entry too short to hold an amount is left out.
  EXPECT_EQ(MaterialChoices(), (ChoiceList{{"mat2", 4}, {"matNear", 5}}));
}

TEST_F(SettingsListsTest, TownMissionsFollowTheSectionsAndSkipFlaggedMissions) {
  g_game_data.sections = ParseJson(R"({"20":[0,0,5],"10":[0,0,5],"30":[0,0,6],"40":[0,0,7]})");
  g_game_data.missions = ParseJson(
      R"({"1":[10,0,0,0,0,0,0,"m1",0],"2":[20,0,0,0,0,0,0,"m2",0],)"
      R"("3":[10,0,0,0,0,0,0,"m3",1],"4":[30,0,0,0,0,0,0,"m4",0],"5":[10,0,0,0,0,0,0,7],)"
      R"("6":[40,0,0,0,0,0,0,"m6",2]})");
  struct Case {
    int32_t town;
    ChoiceList missions;
  } cases[] = {{5, {{"m2", 2}, {"m1", 1}, {"5", 5}}}, {6, {{"m4", 4}}}, {7, {}}, {-1, {}}};
  for (const Case& c : cases) EXPECT_EQ(TownMissionChoices(c.town), c.missions) << c.town;

  AccountSession session;
  session.activity.sections.resize(2);
  session.activity.sections[0].mission_id = 4;
  session.activity.sections[1].mission_id = 99;
  // A mission id missing from the table shows as its number.
  EXPECT_EQ(SectionListChoices(session), (ChoiceList{{"m4", 4}, {"99", 99}}));
}

TEST_F(SettingsListsTest, GoodsOfTheTickedCategoriesEachFollowedByABar) {
  std::string items = "{";
  for (int id : {89, 91, 86, 221, 222, 228, 229, 223, 224, 249, 252, 253, 255, 257, 262, 246, 261})
    items += "\"" + std::to_string(id) + "\":[\"n" + std::to_string(id) + "\"],";
  g_game_data.items = ParseJson(items + "\"1\":[0]}");
  std::array<bool, 24> ticked{};
  ticked[0] = ticked[2] = true;
  // Categories 0 and 2 give the named goods, plus id 254, which the items table lacks and so shows
  // as its number; each good ends with a bar.
  EXPECT_EQ(ShopCategoryGoodsText(ticked),
            "n89|n91|n86|n221|n222|n228|n229|n223|n224|"
            "n249|n252|n253|n255|n257|n262|n246|n261|254|");
  ticked = {};
  ticked[4] = true;
  // Category 4 alone, or nothing ticked, gives an empty text.
  EXPECT_EQ(ShopCategoryGoodsText(ticked), "");
  EXPECT_EQ(ShopCategoryGoodsText({}), "");
}

}  // namespace
