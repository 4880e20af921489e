// Replies of the herb garden: the land list, the seed, and planting, harvesting and refreshing
// with their log lines.
#include "replies/character/farm_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/account_session.h"
#include "core/protocol.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// A land entry of thirteen fields: id, seconds left (field 7) and the shown fields 8 to 12.
std::string Land(int id, int seconds_left) {
  // Fields 1 to 6 carry their own index and fields 8 to 12 carry ten times theirs, so each value
  // shows its place: Land(12, 500) gives "[12,1,2,3,4,5,6,500,80,90,100,110,120]".
  return "[" + std::to_string(id) + ",1,2,3,4,5,6," + std::to_string(seconds_left) +
         ",80,90,100,110,120]";
}

// The lands become element 0 of a two-element reply ending in 0: two lands give "[[A,B],0]", and
// no lands give "[[],0]".
Json LandList(const std::vector<std::string>& lands) {
  std::string text = "[[";
  // The comma goes before every entry but the first, so the joined list never starts or ends with
  // one.
  for (size_t i = 0; i < lands.size(); ++i) text += (i ? "," : "") + lands[i];
  return ParseJson(text + "],0]");
}

// A reply of numbers 0 with the given numbers and texts put at their places.
Json Fields(size_t n, std::initializer_list<std::pair<size_t, int>> numbers,
            std::initializer_list<std::pair<size_t, std::u8string_view>> texts) {
  // All n places are filled with 0 first, so every index below n exists before put_idx replaces a
  // value there.
  Json reply = Json::NewArray();
  for (size_t i = 0; i < n; ++i) json_object_array_add(reply.get(), json_object_new_int(0));
  for (const auto& [i, v] : numbers) json_object_array_put_idx(reply.get(), i, json_object_new_int(v));
  // Texts are stored in GBK, the form in which the program holds texts.
  for (const auto& [i, t] : texts)
    json_object_array_put_idx(reply.get(), i, json_object_new_string(Gbk(t).c_str()));
  return reply;
}

// A plant reply: code, land id, name (element 4).
Json Plant(int code, int land_id, std::u8string_view name) {
  // Thirteen elements; element 3 is an empty text, and the code and land id take elements 0 and 1.
  return Fields(13, {{0, code}, {1, land_id}}, {{3, u8""}, {4, name}});
}

// A harvest reply: code, name, the land's new seconds left (element 6).
Json Harvest(int code, std::u8string_view name, int seconds) {
  // Nine elements: the code at 0, the name at 1 and the seconds at 6.
  return Fields(9, {{0, code}, {6, seconds}}, {{1, name}});
}

class FarmRepliesTest : public ::testing::Test {
 protected:
  // gtest runs this once, before the first test of the suite, so the tables are loaded once for
  // all of its tests.
  static void SetUpTestSuite() { LoadProtocolTables(); }
  // The key gives log lines their "[10001]" prefix, which is what TakeMessagesOf filters on.
  FarmRepliesTest() { session_.connection.account_key = "10001"; }

  // Wraps one expected line, in GBK, in a vector, the shape that TakeMessagesOf returns.
  std::vector<std::string> Logged(std::u8string_view line) { return {Gbk(line)}; }

  // Lands 5, 6 and 7, all free.
  void ListLands() {
    DispatchFarmReply(session_, "get_farmlandinfo_list",
                      LandList({Land(5, 0), Land(6, 0), Land(7, 0)}));
  }

  RecordingLogBox log_;
  AccountSession session_;
};

TEST_F(FarmRepliesTest, LandListIsRebuiltWithEmptyNames) {
  ListLands();
  ASSERT_EQ(session_.farmlands.size(), 3u);
  // A name is set by hand, so the rebuild below can be seen to drop it.
  session_.farmlands[0].planted_name = "x";
  DispatchFarmReply(session_, "get_farmlandinfo_list", LandList({Land(11, 0), Land(12, 500)}));
  ASSERT_EQ(session_.farmlands.size(), 2u);
  const FarmlandEntry& land = session_.farmlands[1];
  EXPECT_EQ(land.land_id, 12);
  EXPECT_EQ(land.field_1, 1);
  EXPECT_EQ(land.field_2, 2);
  EXPECT_EQ(land.seconds_left, 500);
  EXPECT_EQ(land.field_8, 80);
  EXPECT_EQ(land.field_9, 90);
  EXPECT_EQ(land.field_10, 100);
  EXPECT_EQ(land.field_11, 110);
  EXPECT_EQ(land.field_12, 120);
  // Index 0 is now land 11, a fresh entry: no name survives a rebuild, even at the same index.
  EXPECT_EQ(session_.farmlands[0].planted_name, "");
  EXPECT_EQ(session_.farmlands[1].planted_name, "");

  // A short land entry reads its missing fields as 0.
  DispatchFarmReply(session_, "get_farmlandinfo_list", ParseJson("[[[21,1,2,3,4,5,6,300]],0]"));
  ASSERT_EQ(session_.farmlands.size(), 1u);
  EXPECT_EQ(session_.farmlands[0].seconds_left, 300);
  EXPECT_EQ(session_.farmlands[0].field_12, 0);

  DispatchFarmReply(session_, "get_farmlandinfo_list", ParseJson("[[]]"));  // too short
  EXPECT_EQ(session_.farmlands.size(), 1u);
  // Two elements with an empty list do clear the lands, so the list plus one more element is the
  // least a reply needs.
  DispatchFarmReply(session_, "get_farmlandinfo_list", ParseJson("[[],0]"));
  EXPECT_TRUE(session_.farmlands.empty());
  // No list reply, short or full, writes a log line.
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(FarmRepliesTest, PlantNamesItsLandAndHarvestFindsItByName) {
  ListLands();
  // Code 8 is success: land id 6 is at index 1 of lands 5, 6 and 7, so only that entry takes the
  // name.
  DispatchFarmReply(session_, "plant_herbs", Plant(8, 6, u8"药田6"));
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Logged(u8"[药田6]种植成功！"));
  EXPECT_EQ(session_.farmlands[1].planted_name, Gbk(u8"药田6"));
  EXPECT_EQ(session_.farmlands[0].planted_name, "");

  // The harvest reply has no land id; it finds the land whose planted name equals element 1 and
  // sets that land's seconds from element 6.
  DispatchFarmReply(session_, "harvest", Harvest(8, u8"药田6", 3600));
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Logged(u8"[药田6]收割成功！"));
  EXPECT_EQ(session_.farmlands[1].seconds_left, 3600);
  EXPECT_EQ(session_.farmlands[0].seconds_left, 0);

  // A land id or a name that no land has: logged, no land changes.
  DispatchFarmReply(session_, "plant_herbs", Plant(8, 99, u8"药田99"));
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Logged(u8"[药田99]种植成功！"));
  DispatchFarmReply(session_, "harvest", Harvest(8, u8"药田99", 100));
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Logged(u8"[药田99]收割成功！"));
  // Neither the unknown id nor the unknown name touches any land.
  for (const FarmlandEntry& land : session_.farmlands) {
    EXPECT_NE(land.planted_name, Gbk(u8"药田99"));
    EXPECT_NE(land.seconds_left, 100);
  }
}

TEST_F(FarmRepliesTest, HarvestWithoutANameChangesNoLand) {
  ListLands();
  // Every land's name is empty here, yet an empty name matches none of them; only the log line is
  // written, with empty brackets.
  DispatchFarmReply(session_, "harvest", Harvest(8, u8"", 3600));
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Logged(u8"[]收割成功！"));
  for (const FarmlandEntry& land : session_.farmlands) EXPECT_EQ(land.seconds_left, 0);
  // After a rebuild, before any planting, a named harvest finds nothing either.
  DispatchFarmReply(session_, "harvest", Harvest(8, u8"药田5", 3600));
  for (const FarmlandEntry& land : session_.farmlands) EXPECT_EQ(land.seconds_left, 0);
}

TEST_F(FarmRepliesTest, RefusalsLogTheirCodeAndWantOfDewClearsIt) {
  struct Case {
    const char* action;
    Json reply;
    std::u8string logged;  // empty: nothing
    int32_t dew_after;
  } cases[] = {
      {"plant_herbs", Plant(12, 5, u8"药田5"), u8"[药田5]种植失败，仙露不足", 0},
      {"plant_herbs", Plant(14, 5, u8"药田5"), u8"[药田5]种植失败14", 3},
      {"harvest", Harvest(12, u8"药田5", 60), u8"", 0},
      {"harvest", Harvest(9, u8"药田5", 60), u8"[药田5]收割失败9", 3},
  };
  ListLands();
  for (const Case& c : cases) {
    // Reset before each case, so each dew_after shows only that case's effect.
    session_.counters.herb_dew = 3;
    DispatchFarmReply(session_, c.action, c.reply);
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), expected) << c.action;
    EXPECT_EQ(session_.counters.herb_dew, c.dew_after) << c.action;
    // No refusal names a land or changes its seconds.
    for (const FarmlandEntry& land : session_.farmlands) {
      EXPECT_EQ(land.planted_name, "") << c.action;
      EXPECT_EQ(land.seconds_left, 0) << c.action;
    }
  }
  // One element short: nothing.
  Json short_plant = Plant(12, 5, u8"药田5");
  // Deleting element 12 leaves twelve elements; the plant reply is then ignored as a whole, so
  // even code 12 neither logs nor clears the dew.
  json_object_array_del_idx(short_plant.get(), 12, 1);
  DispatchFarmReply(session_, "plant_herbs", short_plant);
  EXPECT_EQ(session_.counters.herb_dew, 3);
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(FarmRepliesTest, SeedValuesFromGetAndSuccessfulRefresh) {
  // The get reply is the three seed values themselves.
  DispatchFarmReply(session_, "get_herbs_seed", ParseJson("[2,300,1]"));
  EXPECT_EQ(session_.activity.herb_seed, (std::array<int32_t, 3>{2, 300, 1}));
  // A refresh reply is a code and then three values: code 8 succeeds and the seed becomes elements
  // 1 to 3, {4, 400, 0}.
  DispatchFarmReply(session_, "refresh_herbs_seed", ParseJson("[8,4,400,0]"));
  EXPECT_EQ(session_.activity.herb_seed, (std::array<int32_t, 3>{4, 400, 0}));
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Logged(u8"树种品质刷新成功！"));
  // Code 3 fails: the failure is logged and the seed is kept.
  DispatchFarmReply(session_, "refresh_herbs_seed", ParseJson("[3,1,1,1]"));
  EXPECT_EQ(session_.activity.herb_seed, (std::array<int32_t, 3>{4, 400, 0}));
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Logged(u8"树种品质刷新失败！"));
  // A three-element refresh and a two-element get are both too short: the seed stays and nothing
  // is logged.
  DispatchFarmReply(session_, "refresh_herbs_seed", ParseJson("[8,1,1]"));
  DispatchFarmReply(session_, "get_herbs_seed", ParseJson("[1,1]"));
  EXPECT_EQ(session_.activity.herb_seed, (std::array<int32_t, 3>{4, 400, 0}));
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(FarmRepliesTest, IgnoredActionsChangeNothing) {
  ListLands();
  session_.counters.herb_dew = 3;
  // Names of other replies and variants in a different letter case; matching is exact, so none of
  // these is handled here.
  const char* actions[] = {"check_role_state", "get_player_roleinfo_list",
                           "get_simple_farmlandinfo", "coin_tree_count_notify", "Harvest",
                           "Plant_herbs", "get_farmlandInfo_list"};
  for (const char* action : actions) {
    // Each name gets both a plant-shaped and a list-shaped reply, so neither handler can act on
    // it.
    DispatchFarmReply(session_, action, Plant(12, 5, u8"药田5"));
    DispatchFarmReply(session_, action, LandList({}));
    EXPECT_EQ(session_.farmlands.size(), 3u) << action;
    EXPECT_EQ(session_.counters.herb_dew, 3) << action;
    EXPECT_EQ(session_.farmlands[0].planted_name, "") << action;
    EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty()) << action;
  }
}

}  // namespace
