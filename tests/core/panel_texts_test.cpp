// The texts of the information panel and the character pages.
#include "core/panel_texts.h"

#include <gtest/gtest.h>

#include "core/format_seconds.h"
#include "core/game_data.h"
#include "tests/support/test_support.h"

namespace {

class PanelTextsTest : public ::testing::Test {
 protected:
  PanelTextsTest() {
    g_game_data.roles = ParseJson(Gbk(u8R"({"3":[0,"剑客"],"4":[0,5],"11":[0,"末"]})"));
    g_game_data.types = ParseJson(Gbk(u8R"({"1":["武器"],"7":["药品"]})"));
    g_game_data.item_upgrade = ParseJson(Gbk(u8R"({"2":"+2","3":["+3"],"4":[4],"5":7})"));
  }
  ~PanelTextsTest() override { g_game_data = GameData(); }
};

TEST(FormatSecondsTest, HoursMinutesSeconds) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {{0, "00:00:00"},      {59, "00:00:59"},       {3661, "01:01:01"},
               {86399, "23:59:59"},  {90000, "25:00:00"},    {360000, "100:00:00"},
               {-1, "00:00:00"},     {28800, "08:00:00"},    {3725, "01:02:05"}};
  for (const auto& c : cases) EXPECT_EQ(FormatSeconds(c.seconds), c.text) << c.seconds;
}

TEST(FormatWanTest, TenThousandsWithRemainder) {
  const struct {
    int64_t n;
    const char8_t* text;
  } cases[] = {{9999, u8"9999"},        {10000, u8"1万"},          {234567, u8"23万4567"},
               {100001, u8"10万1"},     {12345, u8"1万2345"},      {10005, u8"1万5"},
               {20000, u8"2万"},        {-20000, u8"-20000"},      {0, u8"0"},
               {12345678901234, u8"1234567890万1234"}};
  for (const auto& c : cases) EXPECT_EQ(FormatWan(c.n), Gbk(c.text)) << c.n;
}

TEST_F(PanelTextsTest, RoleNameFromTheRolesTable) {
  const struct {
    int32_t code;
    const char8_t* name;
  } cases[] = {{3, u8"剑客"}, {11, u8"末"}, {12, u8"-"}, {0, u8"-"}, {4, u8"-"}, {5, u8"-"}};
  for (const auto& c : cases) EXPECT_EQ(RoleName(c.code), Gbk(c.name)) << c.code;
}

TEST_F(PanelTextsTest, PanelLabels) {
  AccountSession s;
  s.player.nickname = Gbk(u8"仙人");
  s.player.level = 45;
  s.player.role_code = 3;
  s.player.ingot = 12;
  s.player.coins = 234567;
  s.player.rank = 1;
  s.player.combat_power = 2;
  s.player.fame = 3;
  s.player.skill_points = 4;
  s.player.partner_count = 3;
  s.player.partner_max = 5;
  s.player.achievement = 6;
  s.counters.arena_challenges_left = 7;
  s.countdowns[CountdownSlot::practice] = 28800;
  s.countdowns[CountdownSlot::travel_event] = -5;
  AccountInfoTexts texts = AccountInfoTextsOf(s);
  EXPECT_EQ(texts.name_and_level, Gbk(u8"仙人\r\n\r\n45-[剑客]\r\n\r\n"));
  EXPECT_EQ(texts.money, Gbk(u8"12\r\n\r\n23万4567\r\n\r\n"));
  EXPECT_EQ(texts.standing, "1\r\n\r\n2\r\n\r\n3\r\n\r\n4\r\n\r\n3/5\r\n\r\n6\r\n\r\n7");
  EXPECT_EQ(texts.times[0], "08:00:00");
  EXPECT_EQ(texts.times[6], "00:00:00");
  s.player.role_code = 12;
  EXPECT_EQ(AccountInfoTextsOf(s).name_and_level, Gbk(u8"仙人\r\n\r\n45-[-]\r\n\r\n"));
}

TEST(SortRecordsByKeyTest, StableByPlace) {
  std::vector<ItemEntry> items(4);
  const int32_t places[] = {5, 2, 9, 2};
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].pack_position = places[i];
    items[i].entry_id = static_cast<int32_t>(i);
  }
  SortRecordsByKey(items);
  const int32_t ids[] = {1, 3, 0, 2};
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].entry_id, ids[i]) << i;
}

TEST_F(PanelTextsTest, ItemRows) {
  std::vector<ItemEntry> items(3);
  items[0] = {.entry_id = 70, .name = "a", .pack_position = 4, .upgrade_id = 2, .count = 1,
              .item_type = 1, .quality = 0};
  items[1] = {.entry_id = 71, .name = "b", .pack_position = 5, .upgrade_id = 3, .count = 9,
              .item_type = 7, .quality = 3};
  items[2] = {.entry_id = 72, .name = "c", .pack_position = 6, .upgrade_id = 4, .count = 2,
              .item_type = 2, .quality = 5};
  const std::vector<PageRow> equipment = EquipmentRows(items);
  ASSERT_EQ(equipment.size(), 3u);
  EXPECT_EQ(equipment[0].texts,
            (std::vector<std::string>{"4", "a", Gbk(u8"武器"), "--", "+2"}));
  EXPECT_EQ(equipment[0].value, 70);
  // An upgrade text held in an array is its first text; anything else leaves the cell empty,
  // and so does a type the table lacks.
  EXPECT_EQ(equipment[1].texts, (std::vector<std::string>{"5", "b", Gbk(u8"药品"), Gbk(u8"精良"), "+3"}));
  EXPECT_EQ(equipment[2].texts, (std::vector<std::string>{"6", "c", "", Gbk(u8"神话"), ""}));

  const std::vector<PageRow> pack = BackpackRows(items);
  EXPECT_EQ(pack[0].texts, (std::vector<std::string>{"4", "a", Gbk(u8"武器"), "1", "--", "+2"}));
  // Type 7 is no gear: no quality and no upgrade level.
  EXPECT_EQ(pack[1].texts, (std::vector<std::string>{"5", "b", Gbk(u8"药品"), "9", "", ""}));
}

TEST(PanelRowsTest, ResearchKinds) {
  std::vector<ResearchEntry> research(3);
  for (int i = 0; i < 3; ++i) {
    research[static_cast<size_t>(i)] = {.research_id = 100 + i, .name = "r", .level = 2,
                                        .required_level = 30, .kind = i + 1, .skill_cost = 50};
  }
  const std::vector<PageRow> rows = ResearchRows(research);
  const char8_t* kinds[] = {u8"攻法", u8"阵法", u8"-"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].texts, (std::vector<std::string>{std::to_string(i + 1), "r", Gbk(kinds[i]),
                                                       "2", "30", "50"}));
    EXPECT_EQ(rows[i].value, 100 + static_cast<int>(i));
  }
}

TEST(PanelRowsTest, ExperienceShare) {
  const struct {
    int32_t experience, maximum;
    const char* text;
  } cases[] = {{500, 1500, "500/1500(33.3%)"}, {750, 1500, "750/1500(50%)"},
               {500, 0, "500/0(--)"},          {1, 8, "1/8(12.5%)"},
               {1, 16, "1/16(6.3%)"},          {0, 10, "0/10(0%)"}};
  for (const auto& c : cases) EXPECT_EQ(ExperienceText(c.experience, c.maximum), c.text);
}

TEST(PanelRowsTest, PartnersAndTheirBoxes) {
  std::vector<RoleEntry> roles(3);
  const struct {
    int32_t id;
    const char* name;
    int32_t level;
    const char* job;
  } filled[] = {{1, "main", 50, "j"}, {2, "p1", 30, "k"}, {3, "p2", 20, "l"}};
  for (size_t i = 0; i < roles.size(); ++i) {
    roles[i].role_id = filled[i].id;
    roles[i].name = filled[i].name;
    roles[i].level = filled[i].level;
    roles[i].job_name = filled[i].job;
  }
  EXPECT_EQ(PartnerRows(roles)[1].texts,
            (std::vector<std::string>{"2", "p1", "k", "30", "0/0(--)"}));
  EXPECT_EQ(RoleComboItems(roles).size(), 3u);
  const std::vector<ComboItem> herb = HerbPartnerComboItems(roles, 1);
  ASSERT_EQ(herb.size(), 2u);
  EXPECT_EQ(herb[0].text, "p1-Lv.30");
  EXPECT_EQ(herb[1].value, 3);
}

TEST(PanelRowsTest, HerbGardenRow) {
  std::vector<FarmlandEntry> lands(1);
  lands[0].land_id = 9;
  lands[0].field_12 = 4;  // partner
  lands[0].field_8 = 3;   // level
  lands[0].field_10 = 2;  // kind
  lands[0].field_9 = 1;   // state
  lands[0].seconds_left = 3725;
  const std::vector<PageRow> rows = HerbGardenRows(lands);
  EXPECT_EQ(rows[0].texts, (std::vector<std::string>{"1", "4", "3", "2", "1", "01:02:05"}));
  EXPECT_EQ(rows[0].value, 9);
}

}  // namespace
