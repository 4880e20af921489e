// The herb garden pass against the loopback game server, which keeps a small garden of its own:
// dew, seed quality, which tree each land holds and how long it still grows. Money trees are
// ripe at once, experience trees are not.
#include "automation/herb_garden.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/account_list.h"
#include "core/protocol.h"
#include "platform/wait_pumping.h"
#include "requests/farm_requests.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// Module keys for the farm requests and the player's assistant-info request.
constexpr char kFarm[] = "Mod_Farm_Base";
constexpr char kPlayer[] = "Mod_Player_Base";

// The server's side of the garden. Responders run on the server's thread.
struct GardenModel {
  // Guards the model, because responders run on the server's thread while tests change dew and
  // land times from the test thread.
  std::mutex mutex;
  int dew = 0;
  // get_herbs_seed resets this to 1, and each refresh adds refresh_step to it. With the default
  // step of 1, one refresh reaches quality 2.
  int quality = 0;
  int refresh_step = 1;
  std::map<int, int> tree_of_land;  // land id -> kind planted last
  // Starts as the same three lands the fixture gives the session: 11 and 13 free, 12 busy for 500
  // seconds.
  std::map<int, int> seconds_left = {{11, 0}, {12, 500}, {13, 0}};  // the land list, by id
};

// The time set for any planted kind other than 3, which is the money tree. Tests compare the
// session's land times against it.
constexpr int kExperienceTreeSeconds = 3600;

// The land list reply of these lands, in this order.
std::string LandList(const std::vector<std::pair<int, int>>& lands) {
  std::string entries;
  for (const auto& [id, seconds] : lands) {
    if (!entries.empty()) entries += ",";
    entries += "[" + std::to_string(id) + ",0,0,0,0,0,0," + std::to_string(seconds) +
               ",0,0,0,0,0]";
  }
  return "[[" + entries + "],0]";
}

std::string LandName(int land_id) { return Gbk(u8"药田") + std::to_string(land_id); }

// Reads the i-th value of the request's JSON array as a 32-bit integer.
int Arg(const FakeRequest& request, size_t i) {
  return JsonToInt32(ParseJson(request.values).At(i).get());
}

// The messages of the log, without time and account key.
std::vector<std::string> Messages(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    const size_t key = line.find("[10001]");
    lines.push_back(key == std::string::npos ? line : line.substr(key + 7));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

std::vector<std::string> GbkLines(std::initializer_list<std::u8string_view> utf8) {
  std::vector<std::string> lines;
  for (std::u8string_view line : utf8) lines.push_back(Gbk(line));
  return lines;
}

class HerbGardenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    AccountSession& s = *session_;
    s.connection.player_id = "812";
    // Role 902 is below the player's level 40, while 900 (the main role) and 901 are at it. The
    // partner cases depend on this.
    s.player.level = 40;
    s.player.main_role_id = 900;
    s.roles = {Role(902, 35), Role(900, 40), Role(901, 40)};
    s.farmlands = {Land(11, 0), Land(12, 500), Land(13, 0)};
    s.settings.auto_herb_garden = 1;
    // Wanted quality 2 for money trees means one refresh after the first seed of quality 1. Wanted
    // quality 1 for experience trees means none.
    s.settings.money_tree_seed_quality = 2;
    s.settings.exp_tree_seed_quality = 1;
    InstallModel();
  }
  void TearDown() override { ReleaseAllSessions(); }

  static RoleEntry Role(int32_t id, int32_t level) {
    RoleEntry role;
    role.role_id = id;
    role.level = level;
    return role;
  }
  static FarmlandEntry Land(int32_t id, int32_t seconds_left) {
    FarmlandEntry land;
    land.land_id = id;
    land.seconds_left = seconds_left;
    return land;
  }

  void InstallModel() {
    // The responders capture the server and model by reference. model_ is declared before server_,
    // so the server is destroyed first and no responder can outlive the model.
    FakeGameServer& server = *server_;
    GardenModel& m = model_;
    server.AnswerWith(kFarm, "get_herbs_seed", [&](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      m.quality = 1;
      return FakeAnswer{FakeSend{server.Frame(kFarm, "get_herbs_seed",
                                               "[" + std::to_string(m.quality) + ",0,0]")}};
    });
    server.AnswerWith(kFarm, "refresh_herbs_seed", [&](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      m.quality += m.refresh_step;
      return FakeAnswer{FakeSend{server.Frame(
          kFarm, "refresh_herbs_seed", "[8," + std::to_string(m.quality) + ",0,0]")}};
    });
    server.AnswerWith(kFarm, "plant_herbs", [&](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      const int land = Arg(r, 0);
      const int kind = Arg(r, 2);
      int code = 8;
      // Kind 3 needs dew. Without dew the plant reply carries code 12 and nothing changes;
      // otherwise code 8 uses one dew.
      if (kind == 3 && m.dew <= 0) code = 12;
      if (code == 8) {
        if (kind == 3) --m.dew;
        m.tree_of_land[land] = kind;
        m.seconds_left[land] = kind == 3 ? 0 : kExperienceTreeSeconds;
      }
      // The reply template is filled in at index 0 with the code, at index 1 with the land, and at
      // index 4 with the land's name.
      Json values = ParseJson("[0,0,0,\"\",\"\",0,0,0,0,0,0,0,0]");
      json_object_array_put_idx(values.get(), 0, json_object_new_int(code));
      json_object_array_put_idx(values.get(), 1, json_object_new_int(land));
      json_object_array_put_idx(values.get(), 4, json_object_new_string(LandName(land).c_str()));
      return FakeAnswer{FakeSend{server.Frame(kFarm, "plant_herbs", values)}};
    });
    server.AnswerWith(kFarm, "harvest", [&](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      const int land = Arg(r, 0);
      // Only a land whose last planting was kind 3 harvests with code 8; every other land,
      // including one never planted, gets 9.
      const int code = m.tree_of_land[land] == 3 ? 8 : 9;
      Json values = ParseJson("[0,\"\",0,0,0,0,0,0,0]");
      json_object_array_put_idx(values.get(), 0, json_object_new_int(code));
      json_object_array_put_idx(values.get(), 1, json_object_new_string(LandName(land).c_str()));
      return FakeAnswer{FakeSend{server.Frame(kFarm, "harvest", values)}};
    });
    server.AnswerWith(kFarm, "get_farmlandinfo_list", [&](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      return FakeAnswer{FakeSend{server.Frame(
          kFarm, "get_farmlandinfo_list",
          LandList({m.seconds_left.begin(), m.seconds_left.end()}))}};
    });
    server.AnswerWith(kPlayer, "get_game_assistant_info", [&](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      Json values = Json::NewArray();
      // 33 zeros with dew at index 22, followed by an empty array as the 34th value.
      for (int i = 0; i < 33; ++i) json_object_array_add(values.get(), json_object_new_int(0));
      json_object_array_put_idx(values.get(), 22, json_object_new_int(m.dew));
      json_object_array_add(values.get(), json_object_new_array());
      return FakeAnswer{FakeSend{server.Frame(kPlayer, "get_game_assistant_info", values)}};
    });
  }

  void SetModelDew(int dew) {
    std::lock_guard lock(model_.mutex);
    model_.dew = dew;
  }

  SteppingWaitClock clock_{20};
  WaitCountdownTicker ticker_{20};
  RecordingLogBox log_;
  GardenModel model_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
};

TEST_F(HerbGardenTest, MoneyTreesThenAnExperienceTreeOnEveryFreeLand) {
  // Model and session both start with two dew. That gives two money-tree rounds on land 11, each a
  // seed, a refresh, a plant and a harvest. Next comes an assistant-info request, and then
  // experience trees on the free lands 11 and 13, skipping the busy land 12.
  SetModelDew(2);
  session_->counters.herb_dew = 2;
  RunHerbGarden(*session_);
  const std::vector<std::string> money = {
      "get_herbs_seed [3]", "refresh_herbs_seed [2]", "plant_herbs [11,901,3]", "harvest [11]"};
  std::vector<std::string> expected = money;
  expected.insert(expected.end(), money.begin(), money.end());
  expected.insert(expected.end(), {"get_game_assistant_info []", "get_herbs_seed [2]",
                                   "plant_herbs [11,902,2]", "harvest [11]", "get_herbs_seed [2]",
                                   "plant_herbs [13,902,2]", "harvest [13]",
                                   "get_farmlandinfo_list []"});
  EXPECT_EQ(server_->ActionsAndValues(), expected);
  EXPECT_EQ(Messages(log_.text),
            GbkLines({u8"树种品质刷新成功！", u8"[药田11]种植成功！", u8"[药田11]收割成功！",
                      u8"树种品质刷新成功！", u8"[药田11]种植成功！", u8"[药田11]收割成功！",
                      u8"[药田11]种植成功！", u8"[药田11]收割失败9", u8"[药田13]种植成功！",
                      u8"[药田13]收割失败9"}));
  // The times come from the server's list: the experience trees grow, land 12 was busy.
  ASSERT_EQ(session_->farmlands.size(), 3u);
  EXPECT_EQ(session_->farmlands[0].seconds_left, kExperienceTreeSeconds);
  EXPECT_EQ(session_->farmlands[1].seconds_left, 500);
  EXPECT_EQ(session_->farmlands[2].seconds_left, kExperienceTreeSeconds);
  EXPECT_EQ(session_->counters.herb_dew, 0);
  EXPECT_EQ(ticker_.expired(), 0);
}

TEST_F(HerbGardenTest, WantOfDewEndsTheMoneyTreesWithoutAHarvest) {
  // The session thinks it has 3 dew but the model has only 1. The second money plant is refused,
  // no harvest follows, and the pass moves on to experience trees. The session's dew still ends at
  // 0.
  SetModelDew(1);
  session_->counters.herb_dew = 3;
  // Quality 1 is already met by the first seed, so no refresh is sent.
  session_->settings.money_tree_seed_quality = 1;
  session_->farmlands = {Land(11, 0)};
  RunHerbGarden(*session_);
  EXPECT_EQ(server_->ActionsAndValues(),
            (std::vector<std::string>{
                "get_herbs_seed [3]", "plant_herbs [11,901,3]", "harvest [11]",
                "get_herbs_seed [3]", "plant_herbs [11,901,3]", "get_game_assistant_info []",
                "get_herbs_seed [2]", "plant_herbs [11,902,2]", "harvest [11]",
                "get_farmlandinfo_list []"}));
  const std::vector<std::string> messages = Messages(log_.text);
  ASSERT_GE(messages.size(), 3u);
  // The third log line is the refused planting on land 11.
  EXPECT_EQ(messages[2], Gbk(u8"[药田11]种植失败，仙露不足"));
  EXPECT_EQ(session_->counters.herb_dew, 0);
}

TEST_F(HerbGardenTest, SeedRefreshesStopAfterFive) {
  {
    std::lock_guard lock(model_.mutex);
    // A step of 0 keeps the seed at quality 1, short of the wanted 4. After five refreshes the
    // seed is planted as it is.
    model_.refresh_step = 0;
  }
  session_->settings.exp_tree_seed_quality = 4;
  session_->farmlands = {Land(11, 0)};
  RunHerbGarden(*session_);
  std::vector<std::string> expected = {"get_herbs_seed [2]"};
  for (int i = 0; i < 5; ++i) expected.push_back("refresh_herbs_seed [2]");
  expected.insert(expected.end(),
                  {"plant_herbs [11,902,2]", "harvest [11]", "get_farmlandinfo_list []"});
  EXPECT_EQ(server_->ActionsAndValues(), expected);
}

TEST_F(HerbGardenTest, PartnerChoice) {
  const std::vector<std::string> both_lands = {
      "get_herbs_seed [2]",        "plant_herbs [11,902,2]", "harvest [11]",
      "get_herbs_seed [2]",        "plant_herbs [13,902,2]", "harvest [13]",
      "get_farmlandinfo_list []"};
  struct Case {
    const char* what;
    int32_t dew;
    int32_t money_partner;
    int32_t exp_partner;
    int32_t exp_partner_2;
    std::vector<std::string> records;
  } cases[] = {
      {"chosen automatically", 0, 0, 0, 0, both_lands},
      {"first at the player's level, no second", 0, 0, 901, 0, both_lands},
      {"both at the player's level", 0, 0, 901, 900, {"get_herbs_seed [2]"}},
      {"an id not in the list", 0, 0, 777, 0, both_lands},
      {"second below the player's level", 0, 0, 901, 902, both_lands},
      {"money-tree partner as set",
       1,
       900,
       0,
       0,
       {"get_herbs_seed [3]", "plant_herbs [11,900,3]", "harvest [11]",
        "get_game_assistant_info []", "get_herbs_seed [2]", "plant_herbs [11,902,2]",
        "harvest [11]", "get_herbs_seed [2]", "plant_herbs [13,902,2]", "harvest [13]",
        "get_farmlandinfo_list []"}},
  };
  // Requests, model dew, settings and lands are reset for each case, because a pass rewrites the
  // session's lands.
  for (const Case& c : cases) {
    server_->ClearRequests();
    SetModelDew(c.dew);
    session_->counters.herb_dew = c.dew;
    session_->settings.money_tree_seed_quality = 1;
    session_->settings.money_tree_partner = c.money_partner;
    session_->settings.exp_tree_partner = c.exp_partner;
    session_->settings.exp_tree_partner_2 = c.exp_partner_2;
    session_->farmlands = {Land(11, 0), Land(12, 500), Land(13, 0)};
    RunHerbGarden(*session_);
    EXPECT_EQ(server_->ActionsAndValues(), c.records) << c.what;
  }
}

TEST_F(HerbGardenTest, ASecondPassLeavesTheLandsTheFirstPlantedAlone) {
  // With no dew, the first pass plants experience trees on 11 and 13. Its final land list gives
  // both 3600 seconds, so the second pass finds nothing free.
  RunHerbGarden(*session_);
  EXPECT_EQ(server_->ActionsAndValues(),
            (std::vector<std::string>{"get_herbs_seed [2]", "plant_herbs [11,902,2]",
                                      "harvest [11]", "get_herbs_seed [2]",
                                      "plant_herbs [13,902,2]", "harvest [13]",
                                      "get_farmlandinfo_list []"}));
  // Every request of a pass waits for its answer: what the second one sends has arrived.
  server_->ClearRequests();
  log_.text.clear();
  RunHerbGarden(*session_);
  EXPECT_EQ(server_->ActionsAndValues(), std::vector<std::string>{});
  EXPECT_EQ(log_.text, "");

  // Once the server says a tree is gone, its land is planted again.
  {
    std::lock_guard lock(model_.mutex);
    model_.seconds_left[13] = 0;
  }
  // Fetches the list so the session learns that land 13 is free again. The requests are cleared
  // afterwards so this fetch is not part of the expected records.
  Farm_get_farmlandinfo_list(*session_);
  server_->ClearRequests();
  RunHerbGarden(*session_);
  EXPECT_EQ(server_->ActionsAndValues(),
            (std::vector<std::string>{"get_herbs_seed [2]", "plant_herbs [13,902,2]",
                                      "harvest [13]", "get_farmlandinfo_list []"}));
}

TEST_F(HerbGardenTest, ALandIsPlantedOnceInAPassWhateverAListSaysMeanwhile) {
  // Only two lands, both free.
  session_->farmlands = {Land(11, 0), Land(13, 0)};
  // A land list asked before the pass comes in late, with the lands in another order and
  // land 11 still free.
  auto stale_sent = std::make_shared<std::atomic<bool>>(false);
  // Every harvest fails with code 9. The atomic, shared with the lambda, lets only the first
  // harvest reply carry the stale list in front of it.
  server_->AnswerWith(kFarm, "harvest", [this, stale_sent](const FakeRequest& r) {
    Json values = ParseJson("[9,\"\",0,0,0,0,0,0,0]");
    json_object_array_put_idx(values.get(), 1,
                              json_object_new_string(LandName(Arg(r, 0)).c_str()));
    FakeAnswer answer;
    if (!stale_sent->exchange(true))
      answer.push_back(FakeSend{
          server_->Frame(kFarm, "get_farmlandinfo_list", LandList({{13, 0}, {11, 0}}))});
    answer.push_back(FakeSend{server_->Frame(kFarm, "harvest", values)});
    return answer;
  });
  RunHerbGarden(*session_);
  // Land 11 is planted once, and land 13 is not planted in this pass even though both lists show
  // it free.
  EXPECT_EQ(server_->ActionsAndValues(),
            (std::vector<std::string>{"get_herbs_seed [2]", "plant_herbs [11,902,2]",
                                      "harvest [11]", "get_farmlandinfo_list []"}));
}

TEST_F(HerbGardenTest, NothingWhenSwitchedOff) {
  session_->settings.auto_herb_garden = 0;
  session_->counters.herb_dew = 2;
  RunHerbGarden(*session_);
  WaitPumping(100);
  EXPECT_EQ(server_->RequestCount(), 0u);
}

// The log box stands for the user: when the first planting is logged, the account is removed.
class RemovingLogBox : public LogBox {
 public:
  // Registers itself as the process log box for its lifetime and unregisters in the destructor.
  explicit RemovingLogBox(std::string trigger) : trigger_(std::move(trigger)) { SetLogBox(this); }
  ~RemovingLogBox() override { SetLogBox(nullptr); }
  void AppendLogLines(std::string_view lines) override {
    if (lines.find(trigger_) != std::string_view::npos)
      QTimer::singleShot(0, [] { RemoveAccount(1); });
  }
  bool WriteLogFileTicked() const override { return false; }

 private:
  std::string trigger_;
};

TEST_F(HerbGardenTest, RemovalEndsThePass) {
  // The trigger is the first successful planting on land 11.
  RemovingLogBox remover(Gbk(u8"[药田11]种植成功！"));
  SetModelDew(2);
  session_->counters.herb_dew = 2;
  RunHerbGarden(*session_);
  // The pass has returned with the session marked removed. Its last request is that first plant,
  // and the account list empties within five seconds.
  EXPECT_TRUE(session_->removed);
  WaitPumping(200);
  const std::vector<std::string> records = server_->ActionsAndValues();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back(), "plant_herbs [11,901,3]");
  EXPECT_TRUE(WaitPumpingUntil([] { return g_sessions.empty(); }, 5000));
}

}  // namespace
