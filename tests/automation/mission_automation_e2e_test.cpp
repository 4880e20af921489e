// The quest and hero-mission automations and the mission fight they share, against the loopback
// game server with a small game model behind it and the loopback HTTP server holding the
// mission templates.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "automation/hero_missions.h"
#include "automation/mission_fight.h"
#include "automation/quests.h"
#include "core/account_list.h"
#include "core/feature_guard.h"
#include "core/game_clock.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/fakes/http_test_server.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// Module names the fake server answers under; each AnswerWith below pairs one of them with an
// action.
constexpr char kQuest[] = "Mod_Quest_Base";
constexpr char kMission[] = "Mod_Mission_Base";
constexpr char kHeroMission[] = "Mod_HeroMission_Base";
constexpr char kPlayer[] = "Mod_Player_Base";
constexpr char kPartners[] = "Mod_Partners_Base";
// Two scenes, the first without monsters, the second with one monster of placement id 11 and kind
// 7, so a fight on this template sends exactly one "fight_monster [11,0]", the shape Fight()
// expects.
constexpr char kTemplate[] =
    R"({"scenes":[{"monsters":[]},{"monsters":[{"id":11,"monster_id":7}]}]})";

// Puts the separator before every part but the first, so {"[1]","[2]"} gives "[1],[2]" and an
// empty vector gives "", which the responders wrap into "[[]]".
std::string Join(const std::vector<std::string>& parts, const char* separator = ",") {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? separator : "") + parts[i];
  return text;
}

// The server's side of the game: what the responders answer from and change. The responders
// run on the server's thread, the test reads it between passes.
struct GameModel {
  // One quest as the server keeps it: fight_monster raises kills only while state is 1 and kills
  // is below needed; the tests set state 2 where they expect a hand-in.
  struct Quest {
    int32_t id = 0;
    int32_t state = 1;
    int32_t kills = 0;
    int32_t needed = 0;
  };
  using Mission = std::array<int32_t, 4>;

  // Guards every field below: the responders lock it on the server's thread, and the tests lock it
  // whenever they change the model between passes.
  std::mutex mutex;
  // Stamina as the server sees it; each answered pickup_award lowers it by one, never below 0, and
  // pushes the new value to the client.
  int32_t power = 100;
  // can_receive_quest answers with the ids listed under the town in its first value; operator[]
  // makes an unknown town an empty list.
  std::map<int32_t, std::vector<int32_t>> receivable;  // by town
  // Copied into Quest::needed by accept_quest; an id never set gives 0 needed kills.
  std::map<int32_t, int32_t> kills_needed;             // of a quest once accepted
  std::vector<Quest> quests;
  // get_sections looks the town up with operator[], so an unknown town gets "[[]]", not silence.
  std::map<int32_t, std::vector<Mission>> sections;       // by town
  std::map<int32_t, std::vector<Mission>> hero_missions;  // by town; a town missing: no reply
  // The front is answered each time and popped only while more than one is left, so {3, 0} answers
  // 3, then 0 for good, and an empty deque answers 0.
  std::deque<int32_t> war_cool_downs;                     // the last one repeats
  std::vector<int32_t> partners;
  // First value of the enter_mission reply; a negative code leaves enter_mission unanswered. The
  // tests expect 12 to enter and 17 to be refused.
  int32_t enter_code = 12;
  // First value of the complete_quest reply; the tests expect 5 to log success and 6 to log a
  // failure with the code appended.
  int32_t complete_code = 5;
  // When false, pickup_award gets no reply and the server's stamina is left as it was.
  bool pickup_answered = true;
  // Pushed before the rank reply of the first fight: the player's quest list, emptied.
  bool push_empty_quest_list = false;
};

// Each test gets a fresh fake server linked to one listed session, a stepping wait clock, the game
// data below, a template for every mission id and the scripted responders.
class MissionAutomationTest : public ::testing::Test {
 protected:
  // The protocol tables are loaded once for the whole suite, not per test.
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *server_);
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    session_->connection.player_id = "812";
    // Level 10 admits quest 101 (level 10) but not 105 (level 11); town 3 is the town whose
    // receivable quests and sections the tests fill.
    session_->player.level = 10;
    session_->player.current_town = 3;
    session_->player.power = 100;
    // Tests that need long simulated waits to pass quickly replace this clock with one built from
    // 1000.
    clock_.emplace(200);
    SetGameData();
    // Every mission id in the game data gets the one-monster template; tests that need another
    // body call ServeTemplate for "2001" again.
    for (const char* id : {"2001", "2002", "2003", "2011", "3001", "3002"})
      ServeTemplate(id, kTemplate);
    // The responders capture the server and model_ by reference, so they always answer from the
    // model's current state.
    Script();
  }
  void TearDown() override {
    ReleaseAllSessions();
    clock_.reset();
    // The game data and the computer clock source are globals that tests change, so both are
    // restored here for the next test.
    g_game_data = GameData();
    SetComputerClockSource(nullptr);
  }

  void SetGameData() {
    GameData& d = g_game_data;
    // Templates are fetched from this address under /assets/templet/mission/<id>.txt; one test
    // clears it to check that nothing is downloaded then.
    d.client_url = http_.Url("/");
    // Columns: 0 type, 2 level, 3 name, 12 dialogue, 16 mission.
    const auto quest = [](int type, int level, const char* name, int dialogue, int mission) {
      // quest(1, 10, "x", 0, 2001) gives [1,0,10,"x",0,0,0,0,0,0,0,0,0,0,0,0,2001]: columns 4 to
      // 11 and 13 to 15 are zero, column 12 the dialogue, column 16 the mission.
      return "[" + std::to_string(type) + ",0," + std::to_string(level) + ",\"" + name +
             "\",0,0,0,0,0,0,0,0," + std::to_string(dialogue) + ",0,0,0," +
             std::to_string(mission) + "]";
    };
    // Types 1, 2, 3 and 4 carry the main, side, daily and elite quests; 105 is one level above the
    // player, and 21 alone has a dialogue, for the partner test.
    d.quests = ParseJson(
        Gbk(u8"{") + "\"101\":" + quest(1, 10, Gbk(u8"斩妖").c_str(), 0, 2001) +
        ",\"102\":" + quest(3, 1, "daily", 0, 2001) + ",\"103\":" + quest(4, 1, "elite", 0, 2002) +
        ",\"104\":" + quest(2, 1, "side", 0, 2001) + ",\"105\":" + quest(1, 11, "high", 0, 2001) +
        ",\"106\":" + quest(1, 1, "second", 0, 2003) + ",\"21\":" + quest(1, 1, "talk", 1, 2001) +
        "}");
    ASSERT_TRUE(d.quests.IsObject());
    // Column 0 is the mission's section; only 2001 has a name, which the fight's entry log line
    // shows.
    d.missions =
        ParseJson(Gbk(u8R"({"2001":[30,0,0,0,0,0,0,"青石洞"],"2002":[30],"2003":[30],)"
                      u8R"("2011":[30],"3001":[31],"3002":[31]})"));
    d.sections = ParseJson(R"({"30":[0,0,3],"31":[0,0,5]})");
    d.towns = ParseJson(R"({"3":[0,0,0,3]})");
    // Monster kind 7 is the only one named; the fight logs this name for every monster of kind 7.
    d.monsters = ParseJson(Gbk(u8R"({"7":[7,"山贼"]})"));
  }

  // A status other than 200 also sets the reason phrase; the tests use 404 for a template that
  // cannot be downloaded.
  void ServeTemplate(const std::string& id, std::string body, int status = 200) {
    http_.Handle("", "/assets/templet/mission/" + id + ".txt",
                 [body, status](const HttpTestRequest&) {
                   HttpTestResponse r = HttpTestResponse::Text(body);
                   r.status = status;
                   if (status != 200) r.reason = "Not Found";
                   return r;
                 });
  }

  // Reads element 0 of the request's JSON values, so "[3]" gives 3.
  static int32_t FirstValue(const FakeRequest& request) {
    return JsonToInt32(ParseJson(request.values).At(0).get());
  }

  // The answers of the game, from the model.
  void Script() {
    FakeGameServer& s = *server_;
    GameModel& m = model_;
    // Wraps a single frame into an answer of one send.
    const auto reply = [&s](const char* module, const char* action, const std::string& values) {
      return FakeAnswer{FakeSend{s.Frame(module, action, values)}};
    };
    // For receivable[3] = {101, 102} the reply is "[[[101],[102]]]".
    s.AnswerWith(kQuest, "can_receive_quest", [&, reply](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      std::vector<std::string> entries;
      for (int32_t id : m.receivable[FirstValue(r)])
        entries.push_back("[" + std::to_string(id) + "]");
      return reply(kQuest, "can_receive_quest", "[[" + Join(entries) + "]]");
    });
    // Every accept succeeds with code 5 and adds the quest in state 1 with no kills yet.
    s.AnswerWith(kQuest, "accept_quest", [&, reply](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      const int32_t id = FirstValue(r);
      m.quests.push_back({id, 1, 0, m.kills_needed[id]});
      return reply(kQuest, "accept_quest", "[5]");
    });
    s.AnswerWith(kQuest, "list_player_quest", [&, reply](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      std::vector<std::string> entries;
      for (const GameModel::Quest& q : m.quests)
        entries.push_back("[" + std::to_string(q.id) + "," + std::to_string(q.state) + "]");
      return reply(kQuest, "list_player_quest", "[[" + Join(entries) + "]]");
    });
    // A known quest answers [id, state, 0, [[7, kills, needed]]], e.g. "[101,1,0,[[7,2,3]]]" after
    // two fights on a quest needing 3; an unknown one answers state 255 with no monsters.
    s.AnswerWith(kQuest, "npc_info_by_questid", [&, reply](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      const int32_t id = FirstValue(r);
      for (const GameModel::Quest& q : m.quests) {
        if (q.id != id) continue;
        return reply(kQuest, "npc_info_by_questid",
                     "[" + std::to_string(id) + "," + std::to_string(q.state) + ",0,[[7," +
                         std::to_string(q.kills) + "," + std::to_string(q.needed) + "]]]");
      }
      return reply(kQuest, "npc_info_by_questid", "[" + std::to_string(id) + ",255,0,[]]");
    });
    // The quest's state is left as it is, so a handed-in quest stays in the list.
    s.AnswerWith(kQuest, "complete_quest", [&, reply](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      return reply(kQuest, "complete_quest",
                   "[" + std::to_string(m.complete_code) + ",0,0,0,0,0,0]");
    });
    // Renders {{2001,1,0,0}} as "[[2001,1,0,0]]".
    const auto missions = [](const std::vector<GameModel::Mission>& list) {
      std::vector<std::string> entries;
      for (const GameModel::Mission& e : list)
        entries.push_back("[" + std::to_string(e[0]) + "," + std::to_string(e[1]) + "," +
                          std::to_string(e[2]) + "," + std::to_string(e[3]) + "]");
      return "[" + Join(entries) + "]";
    };
    // The list is wrapped once more: "[[[2001,1,0,0]]]".
    s.AnswerWith(kMission, "get_sections", [&, reply, missions](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      return reply(kMission, "get_sections", "[" + missions(m.sections[FirstValue(r)]) + "]");
    });
    // find, not operator[], so a town with no entry yields an empty answer, which the server does
    // not reply to, rather than an empty list.
    s.AnswerWith(kHeroMission, "get_hero_mission_list", [&, reply, missions](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      auto town = m.hero_missions.find(FirstValue(r));
      if (town == m.hero_missions.end()) return FakeAnswer{};
      return reply(kHeroMission, "get_hero_mission_list", "[" + missions(town->second) + ",0,0,0]");
    });
    // The reply echoes the mission id: "[12,2001,0,0,0,0]" with the default code.
    s.AnswerWith(kMission, "enter_mission", [&, reply](const FakeRequest& r) {
      std::lock_guard lock(m.mutex);
      if (m.enter_code < 0) return FakeAnswer{};
      return reply(
          kMission, "enter_mission",
          "[" + std::to_string(m.enter_code) + "," + std::to_string(FirstValue(r)) + ",0,0,0,0]");
    });
    s.AnswerWith(kPlayer, "get_player_war_cd_time", [&, reply](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      int32_t seconds = 0;
      if (!m.war_cool_downs.empty()) {
        seconds = m.war_cool_downs.front();
        if (m.war_cool_downs.size() > 1) m.war_cool_downs.pop_front();
      }
      return reply(kPlayer, "get_player_war_cd_time", "[" + std::to_string(seconds) + "]");
    });
    // Each partner id is padded to a full entry, and the list is followed by three zeros.
    s.AnswerWith(kPartners, "partners_list", [&, reply](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      std::vector<std::string> entries;
      for (int32_t id : m.partners)
        entries.push_back("[" + std::to_string(id) + R"(,0,0,0,"a","b",0,0,0,0,0,0,0,0,0])");
      return reply(kPartners, "partners_list", "[[" + Join(entries) + "],0,0,0]");
    });
    // Always code 2 and reads nothing from the model, so it captures only reply.
    s.AnswerWith(kPartners, "partners_invite", [reply](const FakeRequest&) {
      return reply(kPartners, "partners_invite", "[2]");
    });
    // The refused-entry test expects this request right after enter_mission is refused.
    s.AnswerWith(kPlayer, "get_player_info", [&s](const FakeRequest&) {
      return FakeAnswer{FakeSend{s.ZeroFrame(kPlayer, "get_player_info")}};
    });
    // Every fight adds one kill to each quest in state 1 that is still short, whatever monster is
    // fought, so a quest needing 3 takes three fights.
    s.AnswerWith(kMission, "fight_monster", [&, reply](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      for (GameModel::Quest& q : m.quests)
        if (q.state == 1 && q.kills < q.needed) ++q.kills;
      return reply(kMission, "fight_monster", "[0,0,0,[],[],[],[],[],0,12,0,0]");
    });
    s.AnswerWith(kMission, "rank_mission", [&](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      FakeAnswer answer;
      // The push is sent at most once, and ahead of the rank reply in the same answer.
      if (m.push_empty_quest_list) {
        m.push_empty_quest_list = false;
        answer.push_back(FakeSend{s.Frame(kQuest, "list_player_quest", "[[]]")});
      }
      answer.push_back(FakeSend{s.Frame(kMission, "rank_mission", "[0,0,14,0,0,300,20,[],0]")});
      return answer;
    });
    s.AnswerWith(kMission, "open_box", [reply](const FakeRequest&) {
      return reply(kMission, "open_box", "[4,1500,[],10]");
    });
    s.AnswerWith(kMission, "pickup_award", [&](const FakeRequest&) {
      std::lock_guard lock(m.mutex);
      if (!m.pickup_answered) return FakeAnswer{};
      // The fight cost one stamina: the update comes first, then the answer.
      m.power = std::max(0, m.power - 1);
      const std::string update = "[[[24," + std::to_string(m.power) + "]]]";
      return FakeAnswer{FakeSend{s.Frame(kPlayer, "update_player_data", update) +
                                 s.Frame(kMission, "pickup_award", "[18]")}};
    });
  }

  // Client and server stamina are set together so both sides agree when a pass starts.
  void SetPower(int32_t power) {
    session_->player.power = power;
    std::lock_guard lock(model_.mutex);
    model_.power = power;
  }

  // "action values" of each request since the last call.
  std::vector<std::string> TakeRequests() {
    std::vector<std::string> out = server_->ActionsAndValues();
    server_->ClearRequests();
    return out;
  }

  int CountOf(const std::vector<std::string>& requests, const std::string& prefix) {
    int n = 0;
    // rfind(prefix, 0) == 0 is a starts-with test: "fight_monster" counts every fight,
    // "fight_monster [12,0]" only the one for monster 12.
    for (const std::string& r : requests) n += r.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  // Counts GETs of the id's template among all HTTP requests seen since the server started or was
  // last cleared.
  int TemplateDownloads(const std::string& id) {
    int n = 0;
    for (const HttpTestRequest& r : http_.Requests())
      n += r.method == "GET" && r.path == "/assets/templet/mission/" + id + ".txt" ? 1 : 0;
    return n;
  }

  // Requests of one fight on the default template; a quest's progress check is expected after the
  // award only when a quest drives the fight.
  static std::vector<std::string> Fight(int32_t mission, int32_t quest) {
    std::vector<std::string> requests = {"enter_mission [" + std::to_string(mission) + "]",
                                         "get_player_war_cd_time [13]",
                                         "fight_monster [11,0]",
                                         "rank_mission []",
                                         "open_box []",
                                         "pickup_award []"};
    if (quest) requests.push_back("npc_info_by_questid [" + std::to_string(quest) + "]");
    return requests;
  }

  RecordingLogBox log_;
  HttpTestServer http_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
  std::optional<SteppingWaitClock> clock_;
  WaitCountdownTicker ticker_{10};
  GameModel model_;
};

// Takes the left side by value so chains such as a + b + c append to one temporary.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Quest 102 is daily and 105 is above the player's level, so only 101 is accepted; it needs 3
// kills, hence three fights, three downloads and stamina 100 down to 97.
TEST_F(MissionAutomationTest, MainQuestIsAcceptedAndFoughtUntilItsMonstersAreKilled) {
  session_->settings.auto_main_quests = 1;
  {
    std::lock_guard lock(model_.mutex);
    model_.receivable[3] = {101, 102, 105};
    model_.kills_needed[101] = 3;
    model_.sections[3] = {{{2001, 1, 0, 0}}};
  }
  RunQuests(*session_);

  const std::vector<std::string> expected =
      std::vector<std::string>{"can_receive_quest [3]", "accept_quest [101]",
                               "list_player_quest []", "get_sections [3]"} +
      Fight(2001, 101) + Fight(2001, 101) + Fight(2001, 101);
  EXPECT_EQ(TakeRequests(), expected);
  EXPECT_EQ(TemplateDownloads("2001"), 3);
  const std::vector<std::string> fight = {Gbk(u8"进入副本成功:青石洞"),
                                          Gbk(u8"打怪:山贼"),
                                          Gbk(u8"战斗胜利"),
                                          Gbk(u8"通关完成,2星;经验+300;阅历+20;"),
                                          Gbk(u8"元宝+5;铜钱+1500;祝福+10%;"),
                                          Gbk(u8"成功捡起！")};
  EXPECT_EQ(log_.TakeMessages(),
            (std::vector<std::string>{Gbk(u8"接受主线任务：斩妖"), Gbk(u8"接任务成功"),
                                      Gbk(u8"副本任务:斩妖")} +
             fight + fight + fight));
  // With the award answered, the session is no longer marked as in a mission.
  EXPECT_EQ(session_->activity.in_mission, 0);
  EXPECT_EQ(session_->player.power, 97);
  // The "mission" feature guard is released once the pass ends.
  EXPECT_FALSE(FeatureRunning(*session_, "mission"));
}

// Whenever its owner stops it, a pass sends nothing after the request under way: its requests
// are the first ones of the whole pass, a wait after a fight included.
TEST_F(MissionAutomationTest, AStoppedPassEndsAfterItsCurrentRequest) {
  session_->settings.auto_main_quests = 1;
  // Restores the model and stamina so every run sends the same requests as the first.
  const auto reset = [&] {
    {
      std::lock_guard lock(model_.mutex);
      model_.receivable[3] = {101};
      model_.quests.clear();
      model_.kills_needed[101] = 2;
      model_.sections[3] = {{{2001, 1, 0, 0}}};
    }
    SetPower(100);
  };
  reset();
  RunQuests(*session_);
  const std::vector<std::string> whole = TakeRequests();
  // 4 requests before the first fight, then 2 fights of 7 requests each: 18 in all.
  ASSERT_EQ(whole.size(), 4 + 2 * Fight(2001, 101).size());
  // For each k from 1 to 17 the pass is stopped once k requests have arrived, and exactly the
  // first k of the whole run are expected.
  for (size_t k = 1; k < whole.size(); ++k) {
    reset();
    RunQuestsUntil(*session_, [&] { return server_->RequestCount() >= k; });
    EXPECT_EQ(TakeRequests(), std::vector<std::string>(whole.begin(), whole.begin() + k)) << k;
    EXPECT_FALSE(FeatureRunning(*session_, "mission"));
  }
}

TEST_F(MissionAutomationTest, StaminaBoundsTheFightsButNotTheHandIn) {
  session_->settings.auto_main_quests = 1;
  {
    std::lock_guard lock(model_.mutex);
    model_.quests = {{101, 1, 0, 3}};
    model_.sections[3] = {{{2001, 1, 0, 0}}};
  }
  // With 6 stamina two fights leave 4 and the pass stops there, although the quest still lacks one
  // kill.
  SetPower(6);
  RunQuests(*session_);
  const std::vector<std::string> requests = TakeRequests();
  EXPECT_EQ(CountOf(requests, "fight_monster"), 2);
  EXPECT_EQ(session_->player.power, 4);

  struct Case {
    int32_t code;
    std::u8string logged;
  } cases[] = {{5, u8"完成任务"}, {6, u8"完成任务失败6"}};
  for (const Case& c : cases) {
    {
      std::lock_guard lock(model_.mutex);
      model_.quests = {{101, 2, 3, 3}};
      model_.complete_code = c.code;
    }
    // With no stamina at all the quest is still handed in: no fight is sent, only complete_quest.
    SetPower(0);
    log_.TakeMessages();
    RunQuests(*session_);
    EXPECT_EQ(TakeRequests(),
              (std::vector<std::string>{"can_receive_quest [3]", "list_player_quest []",
                                        "complete_quest [101]"}));
    EXPECT_EQ(log_.TakeMessages(),
              (std::vector<std::string>{Gbk(u8"完成任务：斩妖"), Gbk(c.logged)}));
  }
}

TEST_F(MissionAutomationTest, EachQuestKindGetsItsOwnWork) {
  session_->settings.auto_main_quests = 1;
  session_->settings.auto_side_quests = 1;
  session_->settings.auto_elite_quests = 1;
  struct Case {
    const char* name;
    GameModel::Quest quest;
    std::vector<std::string> requests;
  } cases[] = {
      // Mission 2002 is not among the town's hero missions: the list's last one, once.
      {"elite",
       {103, 1, 0, 5},
       std::vector<std::string>{"get_hero_mission_list [3]"} + Fight(2011, 0)},
      {"side",
       {104, 1, 0, 1},
       std::vector<std::string>{"npc_info_by_questid [104]", "get_sections [3]"} +
           Fight(2001, 104)},
      {"daily", {102, 2, 0, 1}, {}},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard lock(model_.mutex);
      model_.quests = {c.quest};
      model_.sections[3] = {{{2001, 1, 0, 0}}};
      // 2010 has no template served; the elite case expects only 2011 to be fought.
      model_.hero_missions[3] = {{{2010, 1, 0, 1}}, {{2011, 0, 0, 1}}};
    }
    RunQuests(*session_);
    EXPECT_EQ(
        TakeRequests(),
        (std::vector<std::string>{"can_receive_quest [3]", "list_player_quest []"} + c.requests))
        << c.name;
  }
}

TEST_F(MissionAutomationTest, DialogueQuestInvitesItsPartner) {
  session_->settings.auto_main_quests = 1;
  struct Case {
    std::vector<int32_t> partners;
    std::vector<std::string> requests;
    std::vector<std::string> logged;
  } cases[] = {
      {{3, 74},
       {"partners_list [0]", "partners_invite [74]"},
       {Gbk(u8"邀请[孙小圣]"), Gbk(u8"邀请成功")}},
      {{3, 9}, {"partners_list [0]"}, {}},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard lock(model_.mutex);
      model_.quests = {{21, 1, 0, 0}};
      model_.partners = c.partners;
    }
    log_.TakeMessages();
    RunQuests(*session_);
    EXPECT_EQ(
        TakeRequests(),
        (std::vector<std::string>{"can_receive_quest [3]", "list_player_quest []"} + c.requests));
    EXPECT_EQ(log_.TakeMessages(), c.logged);
  }
}

// Every bad template ends the fight right after the entry, with one log line; a refused entry then
// asks for the player's info.
TEST_F(MissionAutomationTest, FightEndsEarlyOnABadTemplateOrARefusedEntry) {
  struct Case {
    const char* name;
    int status;
    const char* body;
  } cases[] = {
      {"not found", 404, "<html><body>404 Not Found</body></html>"},
      {"empty", 200, ""},
      {"not JSON", 200, "scenes"},
      {"an array", 200, "[1,2]"},
      {"scenes not an array", 200, R"({"scenes":{"monsters":[]}})"},
  };
  for (const Case& c : cases) {
    ServeTemplate("2001", c.body, c.status);
    FightMission(*session_, 2001);
    EXPECT_EQ(TakeRequests(), std::vector<std::string>{"enter_mission [2001]"}) << c.name;
    EXPECT_EQ(log_.TakeMessages(),
              (std::vector<std::string>{Gbk(u8"进入副本成功:青石洞"), Gbk(u8"未获得副本怪物信息")}))
        << c.name;
  }

  {
    std::lock_guard lock(model_.mutex);
    model_.enter_code = 17;
  }
  FightMission(*session_, 2001);
  EXPECT_EQ(TakeRequests(),
            (std::vector<std::string>{"enter_mission [2001]", "get_player_info []"}));
  EXPECT_EQ(log_.TakeMessages(),
            (std::vector<std::string>{Gbk(u8"体力不支，无法进入副本"), Gbk(u8"未能进入任务副本")}));
}

TEST_F(MissionAutomationTest, TemplateMonstersOfTheWrongKind) {
  // A monster without a numeric id is passed over; one without a numeric monster_id is fought
  // under an empty name.
  ServeTemplate("2001", R"({"scenes":[{"monsters":[{"id":"11","monster_id":7},)"
                        R"({"id":12,"monster_id":"7"},{"id":13}]},"x",{"monsters":5}]})");
  FightMission(*session_, 2001);
  const std::vector<std::string> requests = TakeRequests();
  // Monster 11's string id is passed over, 12 and 13 are fought; the scene "x" and the scene whose
  // monsters is 5 add nothing.
  EXPECT_EQ(CountOf(requests, "fight_monster"), 2);
  EXPECT_EQ(CountOf(requests, "fight_monster [12,0]"), 1);
  EXPECT_EQ(CountOf(requests, "fight_monster [13,0]"), 1);
  EXPECT_EQ(requests.back(), "pickup_award []");
  const std::vector<std::string> logged = log_.TakeMessages();
  // Both fights log the fight line with an empty monster name.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), Gbk(u8"打怪:")), 2);

  // Without a resource address nothing is downloaded.
  g_game_data.client_url.clear();
  // Cleared so the emptiness check below sees only this fight's downloads.
  http_.ClearRequests();
  FightMission(*session_, 2001);
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{"enter_mission [2001]"});
  EXPECT_EQ(log_.TakeMessages().back(), Gbk(u8"未获得副本怪物信息"));
  EXPECT_TRUE(http_.Requests().empty());
}

// A template is read up to 1 MiB: one byte more and it counts as not downloaded, even when the
// first MiB holds a whole template.
TEST_F(MissionAutomationTest, TemplateOverOneMebibyteIsNoTemplate) {
  const std::string head = R"({"scenes":[{"monsters":[{"id":11,"monster_id":7}]}],"pad":")";
  const std::string tail = "\"}";
  const std::string whole = R"({"scenes":[{"monsters":[{"id":11,"monster_id":7}]}]})";
  const size_t limit = 1u << 20;
  // Builds a body of exactly length bytes with head and tail around padding; length must be at
  // least head plus tail.
  auto padded = [&](size_t length) {
    return head + std::string(length - head.size() - tail.size(), 'x') + tail;
  };
  struct Case {
    const char* name;
    std::string body;
    bool fought;
  } cases[] = {
      {"exactly 1 MiB", padded(limit), true},
      {"one byte over", padded(limit + 1), false},
      {"a whole template, then blanks past 1 MiB",
       whole + std::string(limit + 1 - whole.size(), ' '), false},
  };
  for (const Case& c : cases) {
    ServeTemplate("2001", c.body);
    FightMission(*session_, 2001);
    const std::vector<std::string> logged = log_.TakeMessages();
    if (c.fought) {
      EXPECT_EQ(TakeRequests(), Fight(2001, 0)) << c.name;
    } else {
      EXPECT_EQ(TakeRequests(), std::vector<std::string>{"enter_mission [2001]"}) << c.name;
      ASSERT_FALSE(logged.empty()) << c.name;
      EXPECT_EQ(logged.back(), Gbk(u8"未获得副本怪物信息")) << c.name;
    }
  }
}

// Ten scenes of 100 monsters: the first 100 are fought, the line says why the rest are not,
// and the fight ends as any other, with the rating, the box and the award.
TEST_F(MissionAutomationTest, OneFightTakesAtMostOneHundredMonsters) {
  std::vector<std::string> scenes;
  int next_id = 1;
  for (int s = 0; s < 10; ++s) {
    std::vector<std::string> monsters;
    for (int m = 0; m < 100; ++m)
      monsters.push_back(R"({"id":)" + std::to_string(next_id++) + R"(,"monster_id":7})");
    scenes.push_back(R"({"monsters":[)" + Join(monsters) + "]}");
  }
  ServeTemplate("2001", R"({"scenes":[)" + Join(scenes) + "]}");
  clock_.reset();
  clock_.emplace(1000);  // the 2 s pauses after the fights pass quicker
  FightMission(*session_, 2001);

  std::vector<std::string> expected = {"enter_mission [2001]"};
  // Ids run from 1 in template order, so only ids 1 to 100 are fought, each after its own
  // cool-down check.
  for (int id = 1; id <= 100; ++id) {
    expected.push_back("get_player_war_cd_time [13]");
    expected.push_back("fight_monster [" + std::to_string(id) + ",0]");
  }
  expected.insert(expected.end(), {"rank_mission []", "open_box []", "pickup_award []"});
  EXPECT_EQ(TakeRequests(), expected);

  const std::vector<std::string> logged = log_.TakeMessages();
  EXPECT_EQ(std::count(logged.begin(), logged.end(), Gbk(u8"打怪:山贼")), 100);
  // The cap is logged once, and no fight is logged after it.
  const auto capped =
      std::find(logged.begin(), logged.end(), Gbk(u8"副本怪物超过100个，只打前100个"));
  ASSERT_NE(capped, logged.end());
  EXPECT_EQ(std::count(capped, logged.end(), Gbk(u8"打怪:山贼")), 0);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), *capped), 1);
}

TEST_F(MissionAutomationTest, UnansweredEnterAfterAnUnansweredPickUpDoesNotFight) {
  {
    std::lock_guard lock(model_.mutex);
    model_.pickup_answered = false;
  }
  FightMission(*session_, 2001);
  EXPECT_EQ(TakeRequests(), Fight(2001, 0));
  // The award went unanswered, so the session still counts as in a mission.
  EXPECT_EQ(session_->activity.in_mission, 1);
  {
    std::lock_guard lock(model_.mutex);
    // Now enter_mission also goes unanswered, and no fight may follow it.
    model_.enter_code = -1;
  }
  FightMission(*session_, 2001);
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{"enter_mission [2001]"});
  EXPECT_EQ(log_.TakeMessages().back(), Gbk(u8"未能进入任务副本"));
}

TEST_F(MissionAutomationTest, WarCoolDownIsWaitedOutFiveTimesAtMost) {
  struct Case {
    std::deque<int32_t> cool_downs;
    int requests;
  } cases[] = {{{3, 0}, 2}, {{2000000000}, 6}, {{-5}, 1}};
  clock_.reset();
  clock_.emplace(1000);  // five waits of a minute in a few real seconds
  for (const Case& c : cases) {
    {
      std::lock_guard lock(model_.mutex);
      model_.war_cool_downs = c.cool_downs;
    }
    FightMission(*session_, 2001);
    const std::vector<std::string> requests = TakeRequests();
    EXPECT_EQ(CountOf(requests, "get_player_war_cd_time [13]"), c.requests);
    EXPECT_EQ(CountOf(requests, "fight_monster [11,0]"), 1);
    EXPECT_EQ(requests.back(), "pickup_award []");
  }
}

TEST_F(MissionAutomationTest, SessionRemovedDuringTheCoolDownEndsTheFight) {
  {
    std::lock_guard lock(model_.mutex);
    model_.war_cool_downs = {600};
  }
  // The timer fires only while the 600 s cool-down wait runs the Qt event loop; the fight must see
  // the removal and send neither fight nor rating.
  QTimer::singleShot(100, [this] { session_->removed = true; });
  FightMission(*session_, 2001);
  const std::vector<std::string> requests = TakeRequests();
  EXPECT_EQ(CountOf(requests, "fight_monster"), 0);
  EXPECT_EQ(CountOf(requests, "rank_mission"), 0);
}

TEST_F(MissionAutomationTest, HeroMissionsWalkTheTownsFromTheFirstOne) {
  g_game_data.towns =
      ParseJson(R"({"2":[0,0,0,4],"5":[0,0,0,50],"4":[0,0,0,7],"9":[0,0,0,12],"1":[0,0,0,3]})");
  session_->settings.auto_hero_missions = 1;
  session_->settings.hero_mission_first_town = 4;
  {
    std::lock_guard lock(model_.mutex);
    model_.hero_missions[5] = {{{3001, 1, 0, 1}}, {{3002, 0, 0, 1}}};
    model_.hero_missions[4] = {{{3003, 0, 0, 1}}};
    model_.hero_missions[9] = {{{3004, 0, 0, 1}}};
  }
  RunHeroMissions(*session_);
  EXPECT_EQ(TakeRequests(),
            (std::vector<std::string>{"get_hero_mission_list [5]"} + Fight(3001, 0) +
             std::vector<std::string>{"get_hero_mission_list [4]", "get_hero_mission_list [9]"}));
  // Every listed town answered, so the done flag is set and the next pass sends nothing.
  EXPECT_EQ(session_->flags.hero_missions_done, 1);
  RunHeroMissions(*session_);
  EXPECT_TRUE(TakeRequests().empty());

  // A mission that is not open ends the pass there.
  session_->flags.hero_missions_done = 0;
  {
    std::lock_guard lock(model_.mutex);
    // 3002 comes first now and is not open, so the pass stops before 3001 and leaves the flag
    // clear.
    model_.hero_missions[5] = {{{3002, 0, 0, 1}}, {{3001, 1, 0, 0}}};
  }
  RunHeroMissions(*session_);
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{"get_hero_mission_list [5]"});
  EXPECT_EQ(session_->flags.hero_missions_done, 0);

  // The second town does not answer: the first town's missions are not fought again.
  {
    std::lock_guard lock(model_.mutex);
    model_.hero_missions[5] = {{{3001, 1, 0, 1}}};
    // Town 4 now gets no reply: after 5's fight the pass stops on it, and the flag stays clear.
    model_.hero_missions.erase(4);
  }
  RunHeroMissions(*session_);
  EXPECT_EQ(TakeRequests(), std::vector<std::string>{"get_hero_mission_list [5]"} + Fight(3001, 0) +
                                std::vector<std::string>{"get_hero_mission_list [4]"});
  EXPECT_EQ(session_->flags.hero_missions_done, 0);
}

TEST_F(MissionAutomationTest, HeroMissionStartTimeGate) {
  g_game_data.towns = ParseJson(R"({"5":[0,0,0,5]})");
  session_->settings.auto_hero_missions = 1;
  session_->settings.hero_mission_first_town = 4;
  session_->settings.hero_mission_timed = 1;
  // Without a server time the test drives the time of day through SetComputerClockSource.
  session_->connection.server_time.reset();
  {
    std::lock_guard lock(model_.mutex);
    // The single mission is not open, so a pass that runs sends just the list request.
    model_.hero_missions[5] = {{{3001, 0, 0, 0}}};
  }
  struct Case {
    const char* start;
    int hour;
    int minute;
    bool runs;
  } cases[] = {{"20:30", 20, 29, false}, {"20:30", 20, 30, true}, {"20:30", 23, 59, true},
               {"20:30", 0, 10, false},  {"2030", 0, 0, true},    {"", 0, 0, true}};
  const int64_t midnight = GameDayStart(20000);
  for (const Case& c : cases) {
    session_->settings.hero_mission_start_time = c.start;
    // 20:29 gives midnight + 73740 seconds.
    const int64_t now = midnight + c.hour * 3600 + c.minute * 60;
    SetComputerClockSource([now] { return now; });
    RunHeroMissions(*session_);
    EXPECT_EQ(TakeRequests().size(), c.runs ? 1u : 0u)
        << c.start << " " << c.hour << ":" << c.minute;
  }
}

TEST_F(MissionAutomationTest, QuestPassStartedInsideItsOwnWaitSendsNothing) {
  session_->settings.auto_main_quests = 1;
  {
    std::lock_guard lock(model_.mutex);
    model_.quests = {{101, 1, 0, 1}, {106, 1, 0, 1}};
    model_.sections[3] = {{{2001, 1, 0, 0}}, {{2003, 1, 0, 0}}};
    model_.push_empty_quest_list = true;
  }
  // Were the two passes not one guard, the nested hero pass would ask for town 5's missions.
  g_game_data.towns = ParseJson(R"({"5":[0,0,0,5]})");
  {
    std::lock_guard lock(model_.mutex);
    model_.hero_missions[5] = {{{3001, 0, 0, 0}}};
  }
  bool nested = false;
  // A zero timer fires at the first wait that runs the Qt event loop, inside the first pass; the
  // nested passes must send nothing.
  QTimer::singleShot(0, [&] {
    nested = true;
    RunQuests(*session_);
    RunHeroMissions(*session_);
  });
  // Hero missions are switched on only now, yet before the outer pass, so the nested hero pass
  // would have work if it ran.
  session_->settings.auto_hero_missions = 1;
  session_->player.power = 100;
  RunQuests(*session_);
  EXPECT_TRUE(nested);
  // The pushed list emptied the quests during 101's fight: 106 is never worked.
  EXPECT_EQ(TakeRequests(), (std::vector<std::string>{"can_receive_quest [3]",
                                                      "list_player_quest []", "get_sections [3]"} +
                             Fight(2001, 101)));
}

}  // namespace
