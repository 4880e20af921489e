// The mysterious merchant, research upgrades and auto-sell against the fake game server, which
// keeps a small game model: the merchant's goods, research levels and skill points, and a
// backpack of grids. Also the roles as the login's data load leaves them.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "automation/auto_sell.h"
#include "automation/automation_cycle.h"
#include "automation/lucky_shop.h"
#include "automation/research_upgrade.h"
#include "core/account_list.h"
#include "core/game_clock.h"
#include "core/game_data.h"
#include "core/panel_refresh.h"
#include "core/protocol.h"
#include "link/game_login.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "requests/research_requests.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

constexpr char kItem[] = "Mod_Item_Base";
constexpr char kTown[] = "Mod_Town_Base";
constexpr char kResearch[] = "Mod_Research_Base";

// Parses UTF-8 JSON and runs every text through Utf8ToText, so table names compare with the Gbk()
// strings of the expectations. A parse failure fails the test.
Json GbkJson(std::u8string_view utf8) {
  Json parsed =
      ParseJson(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
  EXPECT_TRUE(parsed);
  return MapJsonTexts(parsed.get(), &Utf8ToText);
}

// Copies the bytes one for one, which is right only for ASCII text such as to_string output.
std::u8string Ascii(const std::string& text) { return std::u8string(text.begin(), text.end()); }

class ItemsE2eTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    // The account's player id. ClearRequests then drops what opening the link sent.
    session_->connection.player_id = "812";
    server_->ClearRequests();
  }
  void TearDown() override {
    ReleaseAllSessions();
    // The globals the tests fill are reset, so the next test starts with empty tables, no panel
    // refreshers and the computer's own clock.
    g_game_data = {};
    g_panel_refreshers = {};
    SetComputerClockSource(nullptr);
  }

  RecordingLogBox log_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
  WaitCountdownTicker ticker_{30};
};

// ---- Mysterious merchant

class MerchantTest : public ItemsE2eTest {
 protected:
  void SetUp() override {
    ItemsE2eTest::SetUp();
    // Town 3 carries town key 5, town 2 key 4; no town carries key 6.
    g_game_data.towns = ParseJson(
        R"({"2":["t2",0,{"ShenMiShangRen":[9002]},4],"3":["t3",0,{"ShenMiShangRen":[9003]},5]})");
    // Prices are column 25.
    auto row = [](std::u8string_view id, std::u8string_view name, int type, int price) {
      // Column 0 is the name, 1 the type, 2 to 24 zeros and 25 the price.
      std::u8string r = u8"\"" + std::u8string(id) + u8"\":[\"" + std::u8string(name) + u8"\"," +
                        Ascii(std::to_string(type));
      // c runs from 2 to 24: 23 zeros, which put the price at index 25.
      for (int c = 2; c < 25; ++c) r += u8",0";
      return r + u8"," + Ascii(std::to_string(price)) + u8"]";
    };
    // 77 and 78 share their first character, so a name in the extra list has to match a whole
    // name.
    g_game_data.items = GbkJson(u8"{" + row(u8"1247", u8"长生剑", 1, 100) + u8"," +
                                row(u8"257", u8"回春丹", 1, 10) + u8"," +
                                row(u8"86", u8"经验符", 10003, 10) + u8"," +
                                row(u8"89", u8"双倍符", 10003, 20) + u8"," +
                                row(u8"91", u8"天价符", 10003, 40000000) + u8"," +
                                row(u8"77", u8"皘", 5, 1) + u8"," + row(u8"78", u8"皘草", 5, 1) +
                                u8"}");

    AccountSession& s = *session_;
    s.settings.auto_mystery_shop = 1;
    // Categories are numbered from 1 and stored from index 0.
    s.settings.mystery_shop_categories[20 - 1] = 1;
    s.settings.mystery_shop_categories[3 - 1] = 1;  // holds 257
    s.settings.mystery_shop_categories[1 - 1] = 1;  // holds 86, 89 and 91
    s.settings.mystery_shop_extra_items = Gbk(u8"皘");
    // Town key 5 selects town 3 and its merchant 9003. The account stands in town 2, so the pass
    // enters town 3 first.
    s.player.town_key = 5;
    s.player.current_town = 2;
    s.player.coins = 1000;

    // 86, 89 and 91 cost 60 times their price: 600, 1200 and more than 32 bits hold. 79 is not
    // in "Items": its empty name must not match a piece of "皘".
    server_->Reply(kItem, "lucky_shop_item_list",
                   "[[[1247,1],[257,0],[86,1],[89,1],[91,1],[77,1],[78,1],[79,1]],0,600,0]");
    // Refuses only item 86 with "[5]"; every other purchase gets "[4]".
    server_->AnswerWith(kItem, "buy_lucky_shop_item", [this](const FakeRequest& r) {
      const bool refused = ParseJson(r.values).At(1).ToString() == "86";
      return FakeAnswer{FakeSend{server_->Frame(kItem, "buy_lucky_shop_item",
                                                refused ? "[5]" : "[4]")}};
    });
    server_->SetZeroReplies(true);
  }
};

TEST_F(MerchantTest, BuysTheWantedAffordableGoodsOfTheMerchantsTown) {
  // Bought: 1247 by category 20, 86 by category 1 at 600 of 1000 coins (refused by the server),
  // and 77 by name. 89 and 91 cost more than 1000, 78 is a longer name, and 79 has none.
  RunLuckyShop(*session_);
  EXPECT_EQ(server_->ActionsAndValues(), std::vector<std::string>({
                                             "enter_town [3]",
                                             "lucky_shop_item_list [9003]",
                                             "buy_lucky_shop_item [9003,1247]",
                                             "buy_lucky_shop_item [9003,86]",
                                             "buy_lucky_shop_item [9003,77]",
                                         }));
  EXPECT_EQ(log_.TakeMessages(), std::vector<std::string>({
                                     Gbk(u8"神秘商品:长生剑"),
                                     Gbk(u8"购买成功"),
                                     Gbk(u8"神秘商品:经验符"),
                                     Gbk(u8"购买失败"),
                                     Gbk(u8"神秘商品:皘"),
                                     Gbk(u8"购买成功"),
                                 }));
  EXPECT_EQ(session_->player.current_town, 3);
  // 600 equals the value that follows the goods in the list reply.
  EXPECT_EQ(session_->countdowns[CountdownSlot::mystery_merchant], 600);

  // With the countdown at 600, an immediate second pass sends nothing.
  server_->ClearRequests();
  RunLuckyShop(*session_);
  EXPECT_TRUE(server_->ActionsAndValues().empty());
}

TEST_F(MerchantTest, SecondPassWhileOneRunsReturnsAtOnce) {
  // Each of the three routines started again inside its own first wait.
  const std::function<void(AccountSession&)> routines[] = {RunLuckyShop, RunResearchUpgrade,
                                                           RunAutoSell};
  session_->settings.auto_research = 1;
  session_->settings.research_formations = 1;
  session_->player.skill_points = 100;
  session_->player.level = 50;
  session_->research = {ResearchEntry{3, 0, "", 5, 0, 1, 2, 10, 0}};
  session_->settings.scroll_sell_rules = ParseJson(R"({"1":[true,60]})");
  for (const auto& routine : routines) {
    server_->ClearRequests();
    session_->countdowns[CountdownSlot::mystery_merchant] = 0;
    session_->player.current_town = 2;
    // The queued call runs when the direct call below pumps events in its first wait, so a second
    // pass starts while one runs.
    QTimer::singleShot(0, [&] { routine(*session_); });
    routine(*session_);
    WaitPumping(50);
    const std::vector<std::string> sent = server_->ActionsAndValues();
    std::vector<std::string> unique = sent;
    std::sort(unique.begin(), unique.end());
    // No request may appear twice; a second pass that ran in full would repeat the first one's
    // requests.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << ::testing::PrintToString(sent);
    EXPECT_FALSE(sent.empty());
  }
}

TEST_F(MerchantTest, TownAndGoodsListDecideWhatIsSent) {
  // Key 3 is below town 3's key 5, and no town carries key 6, so nothing is sent in either case.
  // Key 4 selects town 2 (merchant 9002), so from town 3 the pass enters town 2.
  struct Case {
    const char* name;
    int32_t town_key;
    int32_t current_town;
    bool silent_list;
    std::vector<std::string> sent;
    int32_t town_after;
  } cases[] = {
      {"already in the merchant's town", 5, 3, false,
       {"lucky_shop_item_list [9003]", "buy_lucky_shop_item [9003,1247]",
        "buy_lucky_shop_item [9003,86]", "buy_lucky_shop_item [9003,77]"},
       3},
      {"town key below the merchant's", 3, 2, false, {}, 2},
      {"town key no town carries", 6, 2, false, {}, 2},
      {"goods list unanswered", 4, 3, true, {"enter_town [2]", "lucky_shop_item_list [9002]"}, 2},
  };
  // No Reset between cases; each case sets the town, the key and the countdown itself.
  for (const Case& c : cases) {
    AccountSession& s = *session_;
    s.player.town_key = c.town_key;
    s.player.current_town = c.current_town;
    s.countdowns[CountdownSlot::mystery_merchant] = 0;
    // Goods of an earlier list that must not be bought from.
    s.activity.lucky_shop_goods = {LuckyShopGood{1247, Gbk(u8"长生剑"), 1, 1, 100}};
    if (c.silent_list) server_->Silence(kItem, "lucky_shop_item_list");
    server_->ClearRequests();
    RunLuckyShop(s);
    EXPECT_EQ(server_->ActionsAndValues(), c.sent) << c.name;
    EXPECT_EQ(s.player.current_town, c.town_after) << c.name;
  }
}

TEST_F(MerchantTest, GoodsTheTablesCannotNameAreNeverBought) {
  // 4242 and 221 are not in "Items": no name, price 0. Category 1 (ticked) holds 221.
  struct Case {
    // Leading, trailing or doubled | leave empty pieces, which must not match the empty name of a
    // good the tables lack.
    std::u8string extra;
    const char* goods;
    std::vector<std::string> sent;
  } cases[] = {
      {u8"回春丹|", "[[4242,1]]", {}},
      {u8"||", "[[4242,1]]", {}},
      {u8"|皘", "[[4242,1],[77,1]]", {"buy_lucky_shop_item [9003,77]"}},
      {u8"", "[[221,1]]", {}},
  };
  for (const Case& c : cases) {
    AccountSession& s = *session_;
    s.settings.mystery_shop_extra_items = Gbk(c.extra);
    // With 1 coin, 77 at price 1 is still bought, so the price alone cannot keep out the unnamed
    // 4242 and 221, priced 0.
    s.player.coins = 1;
    s.player.current_town = 3;
    s.countdowns[CountdownSlot::mystery_merchant] = 0;
    server_->Reply(kItem, "lucky_shop_item_list", std::string("[") + c.goods + ",0,600,0]");
    server_->ClearRequests();
    log_.TakeMessages();
    RunLuckyShop(s);
    std::vector<std::string> sent = {"lucky_shop_item_list [9003]"};
    sent.insert(sent.end(), c.sent.begin(), c.sent.end());
    EXPECT_EQ(server_->ActionsAndValues(), sent) << c.goods;
    // No log line may carry an empty name.
    for (const std::string& message : log_.TakeMessages())
      EXPECT_NE(message, Gbk(u8"神秘商品:")) << c.goods;
  }
}

TEST_F(MerchantTest, AGoodIsBoughtWithExactlyItsPrice) {
  // 86 costs 60 times 10, 1247 costs 100.
  struct Case {
    int64_t coins;
    std::vector<std::string> bought;
  } cases[] = {
      {600, {"buy_lucky_shop_item [9003,86]", "buy_lucky_shop_item [9003,1247]"}},
      {599, {"buy_lucky_shop_item [9003,1247]"}},
      {100, {"buy_lucky_shop_item [9003,1247]"}},
      {99, {}},
  };
  // The responder from SetUp refuses 86; 1247 is still asked for after it.
  server_->Reply(kItem, "lucky_shop_item_list", "[[[86,1],[1247,1]],0,600,0]");
  for (const Case& c : cases) {
    AccountSession& s = *session_;
    // Both sides of each price: 600 buys 86 and 599 does not; 100 buys 1247 and 99 buys nothing. A
    // price equal to the coins is affordable.
    s.player.coins = c.coins;
    s.player.current_town = 3;
    s.countdowns[CountdownSlot::mystery_merchant] = 0;
    server_->ClearRequests();
    RunLuckyShop(s);
    std::vector<std::string> sent = {"lucky_shop_item_list [9003]"};
    sent.insert(sent.end(), c.bought.begin(), c.bought.end());
    EXPECT_EQ(server_->ActionsAndValues(), sent) << c.coins;
  }
}

TEST_F(MerchantTest, WantedGoods) {
  struct Case {
    const char* name;
    int category;        // ticked, 0 for none
    std::u8string extra; // "神秘其他"
    // Names are GBK bytes; "\xB0" is a lone byte, which must not match the two-byte character of
    // the extra list.
    LuckyShopGood good;
    bool wanted;
  } cases[] = {
      {"category 20 holds 1247", 20, u8"", {1247, "", 1, 1, 0}, true},
      {"category 19 does not", 19, u8"", {1247, "", 1, 1, 0}, false},
      {"257 stands in category 15 too", 15, u8"", {257, "", 1, 1, 0}, true},
      {"nothing ticked", 0, u8"", {257, "", 1, 1, 0}, false},
      {"name in the extra list", 0, u8"回春丹|皘", {5, Gbk(u8"皘"), 1, 1, 0}, true},
      {"a longer name is another good", 0, u8"皘", {5, Gbk(u8"皘草"), 1, 1, 0}, false},
      {"no piece of a character matches", 0, u8"皘", {5, "", 1, 1, 0}, false},
      {"no piece of a character matches", 0, u8"皘", {5, "\xB0", 1, 1, 0}, false},
      {"a trailing | names nothing", 0, u8"回春丹|", {4242, "", 1, 1, 0}, false},
      {"|| names nothing", 0, u8"回春丹||皘", {4242, "", 1, 1, 0}, false},
      {"a leading | names nothing", 0, u8"|皘", {4242, "", 1, 1, 0}, false},
  };
  for (const Case& c : cases) {
    // A fresh session holding only this case's category and extra list; IsWantedShopItem is asked
    // directly, without the server.
    AccountSession s;
    if (c.category) s.settings.mystery_shop_categories[c.category - 1] = 1;
    s.settings.mystery_shop_extra_items = Gbk(c.extra);
    EXPECT_EQ(IsWantedShopItem(s, c.good), c.wanted) << c.name;
  }
}

// ---- Research upgrade

struct Research {
  // id, kind (1 for the tests' attacks, 2 for formations), level, the player level required, and
  // the skill-point cost.
  int id;
  int kind;
  int level;
  int required_level;
  int cost;
};

// The server's research levels and skill points: an upgrade that the points pay for raises the
// level and costs the points; any other is answered with the level unchanged.
class ResearchModel {
 public:
  void Set(std::vector<Research> list, int points) {
    std::lock_guard lock(mutex_);
    list_ = std::move(list);
    points_ = points;
  }
  std::string ListValues() {
    std::lock_guard lock(mutex_);
    std::string entries;
    for (const Research& r : list_) {
      if (!entries.empty()) entries += ",";
      // Each entry is [0,id,level,0,required_level,kind,cost,0]; the list is followed by the
      // points, e.g. "[[...],500,0,0]".
      entries += "[0," + std::to_string(r.id) + "," + std::to_string(r.level) + ",0," +
                 std::to_string(r.required_level) + "," + std::to_string(r.kind) + "," +
                 std::to_string(r.cost) + ",0]";
    }
    return "[[" + entries + "]," + std::to_string(points_) + ",0,0]";
  }
  std::string Upgrade(int id) {
    std::lock_guard lock(mutex_);
    for (Research& r : list_) {
      if (r.id != id) continue;
      // An upgrade goes through when cost <= points: 100 points and cost 40 leave 60 and take
      // level 5 to 6. Otherwise nothing changes and the reply shows the old level.
      if (points_ >= r.cost) {
        points_ -= r.cost;
        ++r.level;
      }
      // The reply carries id, level, required level, cost and remaining points at fixed positions.
      return "[0,0," + std::to_string(id) + "," + std::to_string(r.level) + ",0," +
             std::to_string(r.required_level) + ",0," + std::to_string(r.cost) + "," +
             std::to_string(points_) + ",0,0]";
    }
    // An id the model lacks gets level 0, with the points unchanged.
    return "[0,0," + std::to_string(id) + ",0,0,0,0,0," + std::to_string(points_) + ",0,0]";
  }

 private:
  std::mutex mutex_;
  std::vector<Research> list_;
  int points_ = 0;
};

class ResearchUpgradeTest : public ItemsE2eTest {
 protected:
  void SetUp() override {
    ItemsE2eTest::SetUp();
    server_->AnswerWith(kResearch, "research_list", [this](const FakeRequest&) {
      return FakeAnswer{FakeSend{server_->Frame(kResearch, "research_list", model_.ListValues())}};
    });
    server_->AnswerWith(kResearch, "research_upgrade", [this](const FakeRequest& r) {
      FakeAnswer answer;
      // An optional send goes ahead of the upgrade reply in the same answer, so data can be pushed
      // while the walk runs.
      if (before_upgrade_answer_) answer.push_back(before_upgrade_answer_());
      const int id = static_cast<int>(JsonToInt64(ParseJson(r.values).At(0).get()));
      answer.push_back(FakeSend{server_->Frame(kResearch, "research_upgrade", model_.Upgrade(id))});
      return answer;
    });
    // Level 50 is above every required level in the lists except 60.
    session_->player.level = 50;
    session_->settings.auto_research = 1;
  }

  // Loads the model into the server and the session, as the login does.
  void Load(std::vector<Research> list, int points) {
    model_.Set(std::move(list), points);
    AccountSession& s = *session_;
    // Loads the list from the model the way the login does; that request and its log lines are
    // then dropped.
    Research_research_list(s);
    server_->ClearRequests();
    log_.text.clear();
  }

  ResearchModel model_;
  std::function<FakeSend()> before_upgrade_answer_;
};

TEST_F(ResearchUpgradeTest, UpgradesWhatSettingsLevelAndPointsAllow) {
  // An attack, three formations, the last beyond the player's level.
  const std::vector<Research> list = {
      {1, 1, 5, 1, 30}, {3, 2, 5, 1, 40}, {29, 2, 5, 20, 40}, {30, 2, 5, 60, 10}};
  // An attack cheaper than the gate: the gate alone decides at 19 and 20 points.
  std::vector<Research> cheap = list;
  // Id 5 costs 10, below the 20-point gate.
  cheap.push_back({5, 1, 5, 1, 10});
  // Formation 30 needs level 60 and is never upgraded. With 60 points, upgrading 3 (cost 40)
  // leaves 20, below 29's cost of 40. Formations go before attacks. Id 2 is not in the list, so
  // nothing is sent.
  struct Case {
    const char* name;
    int points;
    int formations, formation_id, attacks, attack_id;
    std::vector<std::string> sent;
    std::vector<Research> own_list = {};  // empty: the list above
  } cases[] = {
      {"every formation", 500, 1, 0, 0, 0,
       {"research_upgrade [3]", "research_upgrade [29]"}},
      {"formations and attacks", 500, 1, 0, 1, 0,
       {"research_upgrade [3]", "research_upgrade [29]", "research_upgrade [1]"}},
      {"the chosen formation", 500, 1, 29, 0, 0, {"research_upgrade [29]"}},
      {"a chosen id the list lacks", 500, 0, 0, 1, 2, {}},
      {"points left after the first", 60, 1, 0, 0, 0, {"research_upgrade [3]"}},
      {"19 points", 19, 1, 0, 1, 0, {}},
      {"20 points: the walk runs but costs are above", 20, 1, 0, 1, 0, {}},
      {"19 points, an upgrade of 10", 19, 1, 0, 1, 0, {}, cheap},
      {"20 points open the gate", 20, 1, 0, 1, 0, {"research_upgrade [5]"}, cheap},
  };
  for (const Case& c : cases) {
    AccountSettings& s = session_->settings;
    s.research_formations = c.formations;
    s.research_formation_id = c.formation_id;
    s.research_attacks = c.attacks;
    s.research_attack_id = c.attack_id;
    // An empty own_list selects the shared list.
    Load(c.own_list.empty() ? list : c.own_list, c.points);
    RunResearchUpgrade(*session_);
    EXPECT_EQ(server_->ActionsAndValues(), c.sent) << c.name;
  }
}

TEST_F(ResearchUpgradeTest, SuccessAndRefusalAsTheRepliesSay) {
  session_->settings.research_formations = 1;
  Load({{3, 2, 5, 1, 40}}, 100);
  RunResearchUpgrade(*session_);
  EXPECT_EQ(log_.TakeMessages(),
            std::vector<std::string>({Gbk(u8"升级奇术:玄武阵"), Gbk(u8"奇术升级成功")}));
  // 100 points minus the cost of 40.
  EXPECT_EQ(session_->player.skill_points, 60);
  EXPECT_EQ(session_->research[0].level, 6);

  // The server refuses: the reply comes back with the level it had.
  Load({{3, 2, 5, 1, 40}}, 100);
  // The model's cost rises to 999 after Load. The session still holds 40 and sends, the model
  // refuses, and its reply shows level 5.
  model_.Set({{3, 2, 5, 1, 999}}, 100);
  RunResearchUpgrade(*session_);
  EXPECT_EQ(log_.TakeMessages(),
            std::vector<std::string>({Gbk(u8"升级奇术:玄武阵"), Gbk(u8"奇术升级失败")}));
  EXPECT_EQ(session_->player.skill_points, 100);
  EXPECT_EQ(session_->research[0].level, 5);
  EXPECT_EQ(session_->research[0].skill_cost, 40);
}

TEST_F(ResearchUpgradeTest, ShorterListPushedDuringTheWalkEndsIt) {
  session_->settings.research_formations = 1;
  Load({{3, 2, 5, 1, 10}, {29, 2, 5, 1, 10}, {30, 2, 5, 1, 10}}, 500);
  // Before the reply to the first upgrade, the server pushes a list holding only id 3, now at
  // level 6 with 490 points.
  before_upgrade_answer_ = [this] {
    model_.Set({{3, 2, 6, 1, 10}}, 490);
    return FakeSend{server_->Frame(kResearch, "research_list", model_.ListValues())};
  };
  RunResearchUpgrade(*session_);
  // The walk ends after id 3; 29 and 30, gone from the new list, are not sent.
  EXPECT_EQ(server_->ActionsAndValues(), std::vector<std::string>({"research_upgrade [3]"}));
  EXPECT_EQ(session_->research.size(), 1u);
}

// ---- Auto-sell

struct PackItem {
  int entry_id;
  int item_id;
  int grid;
};

// The server's backpack; a sale empties the grid it names.
class PackModel {
 public:
  void Set(std::vector<PackItem> items) {
    std::lock_guard lock(mutex_);
    items_ = std::move(items);
  }
  std::string ListValues() {
    std::lock_guard lock(mutex_);
    std::string entries;
    for (const PackItem& p : items_) {
      if (!entries.empty()) entries += ",";
      // Each entry is [entry_id, item_id, grid, ...]; the list reply is "[40,0,[entries]]".
      entries += "[" + std::to_string(p.entry_id) + "," + std::to_string(p.item_id) + "," +
                 std::to_string(p.grid) + ",0,0,1,0,0,0,0,0,0,0]";
    }
    return "[40,0,[" + entries + "]]";
  }
  // The entry at the grid, which the sale removes; -1 when the grid is empty.
  int Sell(int grid) {
    std::lock_guard lock(mutex_);
    // Searches by grid, not by entry, so a sale of a grid the scroll has left removes whatever
    // lies there now.
    auto it = std::find_if(items_.begin(), items_.end(),
                           [grid](const PackItem& p) { return p.grid == grid; });
    const int entry = it == items_.end() ? -1 : it->entry_id;
    if (it != items_.end()) items_.erase(it);
    // Every sale is recorded, -1 when the grid was empty.
    sold_.push_back(entry);
    return entry;
  }
  // The entries sold so far, in order (-1 for a sale of an empty grid).
  std::vector<int> Sold() {
    std::lock_guard lock(mutex_);
    return sold_;
  }

 private:
  std::mutex mutex_;
  std::vector<PackItem> items_;
  std::vector<int> sold_;
};

class AutoSellTest : public ItemsE2eTest {
 protected:
  void SetUp() override {
    ItemsE2eTest::SetUp();
    // Scrolls 2001-2004 make a level-60 helmet, a level-61 helmet, a level-80 weapon of jobs 3
    // and 1, and a level-80 weapon of jobs 1 and 2; 600 is no scroll. The tables know too
    // little of 2005-2009: a helmet without a level, a helmet whose level is a text, a
    // product "Items" lacks, a scroll without product data, and product data without a number.
    g_game_data.reel_product_data = ParseJson(
        R"({"2001":[3001],"2002":[3002],"2003":[3003],"2004":[3004],"2005":[3005],)"
        R"("2006":[3006],"2007":[3007],"2009":["3001"]})");
    g_game_data.items = GbkJson(
        u8R"({"2001":["头盔卷",1002],"2002":["高盔卷",1002],"2003":["剑卷",1002],)"
        u8R"("2004":["刀卷",1002],"600":["石头",8],)"
        u8R"("2005":["神盔卷",1002],"2006":["字盔卷",1002],"2007":["无名卷",1002],)"
        u8R"("2008":["空卷",1002],"2009":["字卷",1002],)"
        u8R"("3001":["头盔",1,0,0,0,60],"3002":["高盔",1,0,0,0,61],)"
        u8R"("3003":["剑",2,0,0,0,80],"3004":["刀",2,0,0,0,80],)"
        u8R"("3005":["神盔",1],"3006":["字盔",1,0,0,0,"10"]})");
    g_game_data.equip_job = ParseJson(R"({"3003":[3,1],"3004":[1,2]})");
    server_->AnswerWith(kItem, "get_player_pack_item_list", [this](const FakeRequest&) {
      return FakeAnswer{
          FakeSend{server_->Frame(kItem, "get_player_pack_item_list", pack_.ListValues())}};
    });
    server_->AnswerWith(kItem, "player_sell_item", [this](const FakeRequest& r) {
      // The grid is the first value of the sale request.
      const int grid = static_cast<int>(JsonToInt64(ParseJson(r.values).At(0).get()));
      FakeAnswer answer;
      const int entry = pack_.Sell(grid);
      // std::exchange clears the hook, so only the first sale's answer carries the pushed
      // backpack, and it goes before that sale's reply.
      if (after_first_sale_) answer.push_back(std::exchange(after_first_sale_, nullptr)(entry));
      answer.push_back(FakeSend{server_->Frame(kItem, "player_sell_item", "[4,[],[]]")});
      return answer;
    });
  }

  PackModel pack_;
  std::function<FakeSend(int sold_entry)> after_first_sale_;
};

TEST_F(AutoSellTest, RulesDecideWhichScrollsAreSold) {
  // Entry ids 1-4 hold scrolls 2001-2004, entry 5 a stone.
  const std::vector<PackItem> pack = {
      {1, 2001, 11}, {2, 2002, 12}, {3, 2003, 13}, {4, 2004, 14}, {5, 600, 15}};
  const std::vector<PackItem> unknown = {
      {6, 2005, 16}, {7, 2006, 17}, {8, 2007, 18}, {9, 2008, 19}, {10, 2009, 20}};
  // Rule "1" sells helmet scrolls up to its level: 60 sells 2001 only, 61 also 2002. "21" at 80
  // sells both weapon scrolls. With no rule on, or malformed rules, not even the list is asked
  // for.
  struct Case {
    const char* rules;
    std::vector<PackItem> pack;
    std::vector<std::string> sent;
  } cases[] = {
      {R"({"1":[true,60]})", pack,
       {"get_player_pack_item_list []", "player_sell_item [11]"}},
      {R"({"21":[true,80]})", pack,
       {"get_player_pack_item_list []", "player_sell_item [13]", "player_sell_item [14]"}},
      {R"({"21":[false,80],"22":[true,80]})", pack, {"get_player_pack_item_list []"}},
      {R"({"1":[true,61],"23":[true,79]})", pack,
       {"get_player_pack_item_list []", "player_sell_item [11]", "player_sell_item [12]"}},
      {R"({"1":[true,99]})", {{5, 600, 15}}, {"get_player_pack_item_list []"}},
      {R"({"1":[false,99],"21":[false,99]})", pack, {}},
      {R"({"1":[true],"4":"x"})", pack, {}},
      // Only true enables a rule; "4" keeps the pass going so that the helmet rule decides.
      {R"({"1":[1,60],"4":[true,99]})", pack, {"get_player_pack_item_list []"}},
      {R"({"1":["true",60],"21":[1,80],"4":[true,99]})", pack,
       {"get_player_pack_item_list []"}},
      {R"({"1":[1,60]})", pack, {}},
      // What the tables cannot tell is never sold, however high the rule.
      {R"({"1":[true,10]})", unknown, {"get_player_pack_item_list []"}},
      {R"({"1":[true,99]})", unknown, {"get_player_pack_item_list []"}},
  };
  for (const Case& c : cases) {
    session_->settings.scroll_sell_rules = ParseJson(c.rules);
    pack_.Set(c.pack);
    server_->ClearRequests();
    RunAutoSell(*session_);
    EXPECT_EQ(server_->ActionsAndValues(), c.sent) << c.rules;
  }
}

TEST_F(AutoSellTest, EachSaleNamesTheGridItsScrollHoldsNow) {
  session_->settings.scroll_sell_rules = ParseJson(R"({"1":[true,61],"21":[true,80]})");
  // Chosen: the scrolls of entries 1 to 4; the stones 5 and 6 are not.
  pack_.Set({{1, 2001, 1}, {5, 600, 2}, {2, 2002, 3}, {3, 2003, 4}, {6, 600, 5}, {4, 2004, 6}});
  // After the first sale the server rebuilds the backpack and pushes it before the sale's
  // reply: another order, new grids, the stones on grids that scrolls held, and scroll 3 gone.
  after_first_sale_ = [this](int sold_entry) {
    const std::vector<PackItem> moved = {
        {4, 2004, 3}, {6, 600, 4}, {1, 2001, 9}, {5, 600, 6}, {2, 2002, 1}};
    std::vector<PackItem> left;
    for (const PackItem& p : moved)
      if (p.entry_id != sold_entry) left.push_back(p);
    pack_.Set(left);
    return FakeSend{server_->Frame(kItem, "get_player_pack_item_list", pack_.ListValues())};
  };
  // The backpack panel sorts the list whenever it draws, here during every wait.
  g_panel_refreshers.backpack = [](AccountSession& s) {
    // Sorting by descending grid reorders the session's list under the routine whenever the panel
    // draws.
    std::sort(s.pack_items.begin(), s.pack_items.end(),
              [](const ItemEntry& a, const ItemEntry& b) {
                return a.pack_position > b.pack_position;
              });
  };
  QTimer redraw;
  // Redraws every 5 while RunAutoSell waits, so the list is reordered between sales.
  QObject::connect(&redraw, &QTimer::timeout, [this] { ShowBackpack(*session_); });
  redraw.start(5);
  RunAutoSell(*session_);
  redraw.stop();

  // Each sale found its scroll on the grid it held then: never a stone, never an empty grid,
  // never the scroll that had gone, none twice.
  const std::vector<int> sold = pack_.Sold();
  std::vector<int> sorted = sold;
  std::sort(sorted.begin(), sorted.end());
  // Entry 3 went before it could be sold; 1, 2 and 4 were each sold once.
  EXPECT_EQ(sorted, std::vector<int>({1, 2, 4}));
  const char8_t* names[] = {u8"", u8"头盔卷", u8"高盔卷", u8"剑卷", u8"刀卷"};
  std::vector<std::string> expected;
  // One line per scroll sold, in the order of the sales.
  for (int entry : sold)
    if (entry >= 1 && entry <= 4) expected.push_back(Gbk(std::u8string(u8"出售:") + names[entry]));
  EXPECT_EQ(log_.TakeMessages(), expected);
}

TEST_F(AutoSellTest, RefusedSaleIsLogged) {
  session_->settings.scroll_sell_rules = ParseJson(R"({"1":[true,60]})");
  pack_.Set({{1, 2001, 7}});
  // A sale reply code other than the usual 4 is logged as a failure.
  server_->Reply(kItem, "player_sell_item", "[9,[],[]]");
  RunAutoSell(*session_);
  EXPECT_EQ(log_.TakeMessages(),
            std::vector<std::string>({Gbk(u8"出售:头盔卷"), Gbk(u8"出售失败")}));
}

// ---- Roles after the login's data load

TEST_F(ItemsE2eTest, DataLoadLeavesTheRolesHighestLevelFirst) {
  ScopedRunDirectory run_directory;
  FakeHotKeyRegistrar hot_keys;
  server_->SetZeroReplies(true);
  auto role = [](const char* name, int level) {
    // Index 0 is the role's name and index 5 its level.
    return std::string("[\"") + name + "\",0,0,0,0," + std::to_string(level) +
           R"(,0,"","","",0,0,0,0,0,0,0,0,"","",0])";
  };
  server_->Reply("Mod_Role_Base", "get_role_list",
                 R"([0,0,0,0,0,0,0,"",0,"",0,0,0,0,[)" + role("a", 30) + "," + role("b", 50) +
                     "," + role("c", 40) + "]]");
  LoadAccountData(*session_);
  std::vector<int32_t> levels;
  for (const RoleEntry& r : session_->roles) levels.push_back(r.level);
  // Highest level first, whatever order the server sent.
  EXPECT_EQ(levels, std::vector<int32_t>({50, 40, 30}));
}

// ---- The two routines in the automation pass

TEST_F(ItemsE2eTest, PassRunsTheMerchantBeforeTheResearch) {
  // Fixes the computer clock at ten hours after the start of game day 20000.
  SetComputerClockSource([] { return GameDayStart(20000) + 10 * 3600; });
  server_->SetZeroReplies(true);
  g_game_data.towns = ParseJson(R"({"3":["t3",0,{"ShenMiShangRen":[9003]},5]})");
  std::string price_row = R"({"1247":["sword",1)";
  for (int c = 2; c < 25; ++c) price_row += ",0";
  // One item, 1247, with price 1 in column 25.
  g_game_data.items = ParseJson(price_row + ",1]}");
  // The pass refreshes the player first: level 50, 1000 coins, in town 2 with town key 5, and
  // 500 skill points.
  std::string info = R"(["xian")";
  for (int i = 1; i < 29; ++i)
    info += "," + std::to_string(i == 1 ? 50 : i == 3 ? 1000 : i == 9 ? 2 : i == 19 ? 5 : 0);
  server_->Reply("Mod_Player_Base", "get_player_info", info + "]");
  std::string assistant = "[";
  // Index 3 holds the 500 skill points.
  for (int i = 0; i < 33; ++i) assistant += std::to_string(i == 3 ? 500 : 0) + ",";
  server_->Reply("Mod_Player_Base", "get_game_assistant_info", assistant + "[]]");
  server_->Reply(kItem, "lucky_shop_item_list", "[[[1247,1]],0,600,0]");
  // Canned upgrade reply: id 3 at level 6 with 490 points left.
  server_->Reply(kResearch, "research_upgrade", "[0,0,3,6,0,1,0,10,490,0,0]");

  AccountSession& s = *session_;
  s.settings.auto_mystery_shop = 1;
  s.settings.mystery_shop_categories[20 - 1] = 1;
  s.settings.auto_research = 1;
  s.settings.research_formations = 1;
  s.research = {ResearchEntry{3, 0, "", 5, 0, 1, 2, 10, 0}};
  // Marks this account's row as running, with the state text in GBK.
  SetRowState(IndexOfSession(s), Gbk(u8"正常运行"));

  RunAutomationCycle();
  ASSERT_TRUE(WaitPumpingUntil([] { return !AutomationPassRunning(); }, 60000));

  std::vector<std::string> ours;
  // Keeps only the merchant and research requests out of everything the pass sends.
  for (const FakeRequest& r : server_->Requests())
    if (r.action == "enter_town" || r.action == "lucky_shop_item_list" ||
        r.action == "buy_lucky_shop_item" || r.action == "research_upgrade")
      ours.push_back(r.action + " " + r.values);
  // All merchant requests come before the research upgrade.
  EXPECT_EQ(ours, std::vector<std::string>({"enter_town [3]", "lucky_shop_item_list [9003]",
                                            "buy_lucky_shop_item [9003,1247]",
                                            "research_upgrade [3]"}));
}

}  // namespace
