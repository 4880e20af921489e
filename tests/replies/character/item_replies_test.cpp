// Replies of the item module: the backpack and equipment lists, items gained, the merchant's
// goods, a reel's materials and the results of buying, selling, sorting and the arena reward.
#include "replies/character/item_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "platform/text_codec.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// A JSON text written in UTF-8, with its texts as the program holds them (GBK).
Json GbkJson(std::u8string_view utf8) {
  // The bytes of the u8 text are reinterpreted as char, since ParseJson takes a char view.
  Json parsed =
      ParseJson(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
  // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(parsed) << std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
  // Every text in the parsed tree is passed through Utf8ToText, so table names compare equal to
  // Gbk(...) values.
  return MapJsonTexts(parsed.get(), &Utf8ToText);
}

Json Reply(const std::string& text) {
  Json reply = ParseJson(text);
  EXPECT_TRUE(reply.IsArray()) << text;
  return reply;
}

class ItemRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  ItemRepliesTest() {
    // Gives the session's log lines the "[10001]" prefix.
    session_.connection.account_key = "10001";
    // Item 501 is gear (type 3) of quality 4; 502 a material (type 8) whose row has a quality
    // column all the same; 503's row has a text where the type belongs; 10 is priced at 7.
    g_game_data.items = GbkJson(
        u8R"({"501":["铁盔",3,0,0,4],"502":["灵草",8,0,0,5],"503":["怪物","x"],)"
        u8R"("10":["仙丹",10003,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,7]})");
  }
  // g_game_data is global; clearing it after each test keeps this item table out of other tests.
  ~ItemRepliesTest() override { g_game_data = {}; }

  SteppingWaitClock clock_{100};
  RecordingLogBox log_;
  AccountSession session_;
};

TEST_F(ItemRepliesTest, ItemEntriesFillTheBackpackAndTheEquipment) {
  // Four entries of thirteen fields; item 999 is absent from the item table.
  const std::string entries =
      "[[1,501,7,2,4,1,6,7,8,9,10,11,12],[2,502,3,0,0,5,0,0,0,0,0,0,0],"
      "[3,503,9,0,0,1,0,0,0,0,0,0,0],[4,999,1,0,0,1,0,0,0,0,0,0,0]]";
  // The backpack reply is capacity, 0 and then the entries; the equipment reply holds the entries
  // alone, at element 0.
  DispatchItemReply(session_, "get_player_pack_item_list", Reply("[60,0," + entries + "]"));
  DispatchItemReply(session_, "get_role_equip_list", Reply("[" + entries + "]"));
  EXPECT_EQ(session_.player.pack_size, 60);
  ASSERT_EQ(session_.pack_items.size(), 4u);
  const ItemEntry& helmet = session_.pack_items[0];
  EXPECT_EQ(helmet.entry_id, 1);
  EXPECT_EQ(helmet.item_id, 501);
  EXPECT_EQ(helmet.pack_position, 7);
  EXPECT_EQ(helmet.upgrade_id, 2);
  EXPECT_EQ(helmet.field_4, 4);
  EXPECT_EQ(helmet.count, 1);
  EXPECT_EQ(std::vector<int32_t>({helmet.field_6, helmet.field_7, helmet.field_8}),
            std::vector<int32_t>({6, 7, 8}));
  // Fields 9 to 12 go to extra_values in order.
  EXPECT_EQ(helmet.extra_values, (std::array<int32_t, 4>{9, 10, 11, 12}));

  struct Case {
    size_t index;
    std::u8string name;
    int32_t type;
    int32_t pack_quality;
    int32_t equip_quality;
  } cases[] = {
      {0, u8"铁盔", 3, 4, 4},
      {1, u8"灵草", 8, 0, 5},  // the backpack shows a quality for gear only
      {2, u8"怪物", 0, 0, 0},  // a type that is no number reads as 0
      {3, u8"", 0, 0, 0},      // an item "Items" lacks keeps its place, unnamed
  };
  ASSERT_EQ(session_.equipment.size(), 4u);
  for (const Case& c : cases) {
    const ItemEntry& packed = session_.pack_items[c.index];
    const ItemEntry& worn = session_.equipment[c.index];
    EXPECT_EQ(packed.name, Gbk(c.name)) << c.index;
    EXPECT_EQ(packed.item_type, c.type) << c.index;
    EXPECT_EQ(packed.quality, c.pack_quality) << c.index;
    EXPECT_EQ(worn.quality, c.equip_quality) << c.index;
  }

  // Two elements: the capacity is taken and the list emptied.
  DispatchItemReply(session_, "get_player_pack_item_list", Reply("[40,0]"));
  EXPECT_EQ(session_.player.pack_size, 40);
  EXPECT_TRUE(session_.pack_items.empty());
  // An empty reply is ignored and the capacity stays at 40.
  DispatchItemReply(session_, "get_player_pack_item_list", Reply("[]"));
  EXPECT_EQ(session_.player.pack_size, 40);
}

TEST_F(ItemRepliesTest, ItemsGainedAreLoggedOnceWithTheirNames) {
  struct Case {
    const char* entries;  // (field 1, item, count) of each entry
    std::u8string logged;
  } cases[] = {
      {"[0,5,501,2],[0,200,502,1],[0,7,502,0]", u8"获得物品:铁盔;"},
      {"[0,5,501,1],[0,199,502,3]", u8"获得物品:铁盔;灵草;"},
      {"[0,5,999,1]", u8"获得物品:;"},
      {"[0,200,501,1],[0,5,502,0]", u8""},
      {"", u8""},
  };
  for (const Case& c : cases) {
    // The entries become element 0 of a one-element reply; the empty case gives "[[]]".
    DispatchItemReply(session_, "get_player_item", Reply(std::string("[[") + c.entries + "]]"));
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    EXPECT_EQ(log_.TakeMessages(), expected) << c.entries;
  }
}

TEST_F(ItemRepliesTest, MerchantGoodsAndCountdown) {
  // Preset values, so the three-element reply below can be seen to change neither.
  session_.countdowns[CountdownSlot::mystery_merchant] = 99;
  session_.activity.lucky_shop_goods.resize(1);
  DispatchItemReply(session_, "lucky_shop_item_list", Reply("[[[10,1]],0,300]"));
  EXPECT_EQ(session_.countdowns[CountdownSlot::mystery_merchant], 99);
  EXPECT_EQ(session_.activity.lucky_shop_goods.size(), 1u);

  // Four elements: the goods at 0 and the countdown from element 2; each good's name, type and
  // price come from the item table by its item id.
  DispatchItemReply(session_, "lucky_shop_item_list", Reply("[[[10,1],[501,0]],0,300,0]"));
  EXPECT_EQ(session_.countdowns[CountdownSlot::mystery_merchant], 300);
  const std::vector<LuckyShopGood>& goods = session_.activity.lucky_shop_goods;
  ASSERT_EQ(goods.size(), 2u);
  EXPECT_EQ(goods[0].item_id, 10);
  EXPECT_EQ(goods[0].name, Gbk(u8"仙丹"));
  EXPECT_EQ(goods[0].available, 1);
  EXPECT_EQ(goods[0].item_type, 10003);
  EXPECT_EQ(goods[0].price, 7);
  EXPECT_EQ(goods[1].available, 0);
  // Item 501's row has no price, so it reads as 0.
  EXPECT_EQ(goods[1].price, 0);

  DispatchItemReply(session_, "lucky_shop_item_list", Reply("[[],0,60,0]"));
  EXPECT_EQ(session_.countdowns[CountdownSlot::mystery_merchant], 60);
  // goods refers to the session's own list, so an empty goods list in the reply is seen to empty
  // it.
  EXPECT_TRUE(goods.empty());
}

TEST_F(ItemRepliesTest, ReelMaterialsNeedSevenElements) {
  // Each material is item id, per craft, a text that is not read here, mission id and held count.
  const std::string materials = R"([[11,3,"a",401,1],[12,5,"b",402,9]])";
  // Six elements: the reply is ignored and no materials are kept.
  DispatchItemReply(session_, "get_facture_reel_data", Reply("[1,2,0,0," + materials + ",0]"));
  EXPECT_TRUE(session_.activity.facture_reel.materials.empty());

  DispatchItemReply(session_, "get_facture_reel_data",
                    Reply("[1,2,0,0," + materials + ",0,0]"));
  const FactureReelInfo& reel = session_.activity.facture_reel;
  EXPECT_EQ(reel.value_1, 1);
  EXPECT_EQ(reel.value_2, 2);
  ASSERT_EQ(reel.materials.size(), 2u);
  EXPECT_EQ(reel.materials[0].item_id, 11);
  EXPECT_EQ(reel.materials[0].per_craft, 3);
  EXPECT_EQ(reel.materials[0].mission_id, 401);
  EXPECT_EQ(reel.materials[0].held, 1);
  EXPECT_EQ(reel.materials[1].item_id, 12);
  EXPECT_EQ(reel.materials[1].held, 9);
}

TEST_F(ItemRepliesTest, ResultRepliesLogByTheirCode) {
  struct Case {
    const char* action;
    const char* reply;
    std::u8string logged;
  } cases[] = {
      {"buy_lucky_shop_item", "[4]", u8"购买成功"},
      {"buy_lucky_shop_item", "[5]", u8"购买失败"},
      {"buy_lucky_shop_item", "[]", u8""},
      {"classify_pack", "[4]", u8"整理背包成功！"},
      {"classify_pack", "[0]", u8"整理背包失败！"},
      {"player_get_super_gift", "[4,[]]", u8"领取竞技奖励成功"},
      {"player_get_super_gift", "[2,[]]", u8"领取竞技奖励失败"},
      {"player_get_super_gift", "[4]", u8""},
      {"player_sell_item", "[4,[],[]]", u8""},
      {"player_sell_item", "[3,[],[]]", u8"出售失败"},
      {"player_sell_item", "[3]", u8"出售失败"},
      {"Buy_lucky_shop_item", "[4]", u8""},  // names are matched exactly
  };
  for (const Case& c : cases) {
    DispatchItemReply(session_, c.action, Reply(c.reply));
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    EXPECT_EQ(log_.TakeMessages(), expected) << c.action << " " << c.reply;
  }
}

// A refused claim leaves the reward to the next pass; only the granted one ends it.
TEST_F(ItemRepliesTest, ArenaRewardReplyEndsTheClaimOnlyWhenGranted) {
  struct Case {
    const char* reply;
    int32_t flag_after;
  } cases[] = {{"[4,[]]", 0}, {"[2,[]]", 1}, {"[0,[]]", 1}, {"[4]", 1}};
  for (const Case& c : cases) {
    // The flag is set to 1 before each case, so each flag_after shows only that reply's effect.
    session_.flags.arena_reward_available = 1;
    DispatchItemReply(session_, "player_get_super_gift", Reply(c.reply));
    EXPECT_EQ(session_.flags.arena_reward_available, c.flag_after) << c.reply;
  }
}

TEST_F(ItemRepliesTest, SaleRepliesLeaveTheBackpackAlone) {
  session_.pack_items.resize(2);
  session_.pack_items[1].pack_position = 5;
  // A sale reply leaves pack_items as they are, whether it succeeds or fails.
  DispatchItemReply(session_, "player_sell_item", Reply("[4,[],[]]"));
  DispatchItemReply(session_, "player_sell_item", Reply("[1,[],[]]"));
  ASSERT_EQ(session_.pack_items.size(), 2u);
  EXPECT_EQ(session_.pack_items[1].pack_position, 5);
}

}  // namespace
