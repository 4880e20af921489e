/*
 * Tests TownIdByKey, which maps a key to the town whose entry holds it in the fourth place, and
 * SortPartnersByLevel, which orders partner records by level either way. The town tests write into
 * the shared g_game_data.
 */
#include "requests/town_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_data.h"

namespace {

class TownIdByKeyTest : public ::testing::Test {
 protected:
  // Resets the shared game data after each test, so a town table set here never reaches a later
  // test.
  ~TownIdByKeyTest() override { g_game_data = GameData(); }
};

}  // namespace

TEST_F(TownIdByKeyTest, TheFirstTownOfTheTableWithTheKeyWins) {
  // Table order, not number order: town 6 comes before town 5.
  g_game_data.towns = ParseJson(R"({
      "2":["a",0,{},4], "6":["b",0,{},7], "5":["c",0,{},7], "8":["d",0,{},"9"],
      "9":["e",0,{},11.0], "10":["f",0,{}], "12":["g",0,{},3.5]})");
  struct Case {
    int32_t key;
    int32_t town;
  } cases[] = {{4, 2}, {7, 6}, {9, 0}, {11, 9}, {3, 0}, {0, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(TownIdByKey(c.key), c.town) << "key " << c.key;
}

TEST_F(TownIdByKeyTest, AnEmptyOrMissingTableGivesZero) {
  g_game_data.towns = Json();
  EXPECT_EQ(TownIdByKey(4), 0);
  g_game_data.towns = ParseJson("{}");
  EXPECT_EQ(TownIdByKey(4), 0);
  g_game_data.towns = ParseJson("[[0,0,0,4]]");
  // An array instead of an object gives 0, even though an entry holds 4 in the fourth place.
  EXPECT_EQ(TownIdByKey(4), 0);
}

TEST(SortPartnersByLevel, SortsStablyEitherWay) {
  struct Case {
    std::vector<int32_t> levels;
    int32_t highest_first;
    std::string order;  // names after the sort; the names are "a", "b", ... in the input order
  } cases[] = {
      {{30, 50, 50, 40}, 1, "bcda"},
      {{30, 50, 50, 40}, 0, "adbc"},
      {{10, 10, 10}, 1, "abc"},
      {{5}, 1, "a"},
      {{}, 1, ""},
  };
  for (const Case& c : cases) {
    std::vector<RoleEntry> roles;
    for (int32_t level : c.levels) {
      RoleEntry role;
      role.name = std::string(1, static_cast<char>('a' + roles.size()));
      role.level = level;
      role.role_id = 100 + level;
      roles.push_back(role);
    }
    SortPartnersByLevel(roles, c.highest_first);
    std::string order;
    for (const RoleEntry& role : roles) {
      order += role.name;
      EXPECT_EQ(role.role_id, 100 + role.level) << "records move whole";
    }
    EXPECT_EQ(order, c.order) << "flag " << c.highest_first;
  }
}
