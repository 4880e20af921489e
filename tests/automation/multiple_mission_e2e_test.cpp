// The team dungeon end to end on the loopback game server: a small model of the server's panel
// (teams with their leaders and members, dungeon entries, the player's team, the cool-down)
// answers a listed, running account whose passes the execute timer starts.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/automation_cycle.h"
#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/main_timers.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// Models the server side of the team dungeon in DungeonModel, whose handlers Install registers on
// a FakeGameServer and builds from shared team, dungeon and cool-down state under one mutex. Each
// test seeds the model, runs one pass with OnExecuteTimer, waits for the fibers, and calls Settle
// so every request has reached the server before TakeSent and TakeLogged drain what the pass sent
// and logged. Notices sent with Push drive the client's handlers, and WaitForSent waits on the
// request counts those handlers cause. Each test then compares the session's team state and
// team-dungeon countdown with what the model's answers lead to.
constexpr char kMod[] = "Mod_MultipleMission_Base";
constexpr char kPlayer[] = "Mod_Player_Base";
constexpr int kPlayerId = 5001;
constexpr int kCreatedTeam = 1000;
// Every pumping wait below uses this as its limit.
constexpr int kLongWaitMs = 3600 * 1000;  // of the stepping clock: some seconds of real time

// TeamEntry turns each field into the panel's list row, with members.size() sent as the team's
// count; in the first test team 71 with three members and team 78 with state 0 are passed over for
// team 77.
struct ModelTeam {
  int id = 0;
  int key = 0;
  int state = 1;
  std::vector<int> members;  // the first leads
};

// Builds a ten-field row: id, key, the fixed name "T", member count, fixed fillers and state;
// {77,500,1,{6000,6001}} gives [77,500,"T",2,0,"",1,0,"",0].
std::string TeamEntry(const ModelTeam& t) {
  return "[" + std::to_string(t.id) + "," + std::to_string(t.key) + ",\"T\"," +
         std::to_string(t.members.size()) + ",0,\"\"," + std::to_string(t.state) + ",0,\"\",0]";
}

// What the game server knows of the team dungeon. Its answers are made on the server's thread.
class DungeonModel {
 public:
  // Guards every field below: handlers lock it on the server's thread, and tests lock it when they
  // change the model after a pass has run.
  std::mutex mu;
  std::vector<ModelTeam> teams;
  std::vector<int> dungeons;  // dungeon ids as the panel's second group lists them
  // Sent as check_is_can_challenge's only value; with 0 the pass closes the panel, as the "no
  // challenge left" case shows.
  int can_challenge = 1;
  // Sent by get_player_cd_time; leaving a war sets it to war_cooldown.
  int cooldown = 0;
  int war_cooldown = 300;  // the cool-down once the player left a war
  // The id of the team the player is in, 0 for none; joins and creation set it and leaving a war
  // clears it.
  int player_team = 0;
  // Each join takes one code; the team it asked for is then removed, so a reopened panel no longer
  // lists it.
  std::deque<int> join_refusals;  // codes for the next joins
  // A team announced by notify_new_team in the same send as the next team-info answer; it enters
  // teams only then, so the panel opened before it did not list it, and it is used once.
  std::optional<ModelTeam> new_team_behind_team_info;

  // The pointer stays valid only until teams changes, so callers use it under mu and before any
  // push_back or erase.
  ModelTeam* Find(int id) {
    for (ModelTeam& t : teams)
      if (t.id == id) return &t;
    return nullptr;
  }

  // The handlers capture this and the server by reference; in the fixture server_ is declared
  // after model_, so the server is destroyed first.
  void Install(FakeGameServer& server) {
    // Wraps one frame of the given action into a single send.
    auto answer = [&server](const char* action, const std::string& values) {
      return FakeAnswer{FakeSend{server.Frame(kMod, action, values)}};
    };
    // Answers [[teams],[dungeons],[]]; teams {77} and dungeons {3,3} give
    // [[[77,...]],[[3,"d"],[3,"d"]],[]].
    server.AnswerWith(kMod, "open_multiple_mission", [this, answer](const FakeRequest&) {
      std::lock_guard lock(mu);
      std::string t, d;
      // The comma goes before every entry but the first, so the lists never start or end with one.
      for (const ModelTeam& team : teams) t += (t.empty() ? "" : ",") + TeamEntry(team);
      for (int id : dungeons) d += (d.empty() ? "[" : ",[") + std::to_string(id) + ",\"d\"]";
      return answer("open_multiple_mission", "[[" + t + "],[" + d + "],[]]");
    });
    server.AnswerWith(kMod, "check_is_can_challenge", [this, answer](const FakeRequest&) {
      std::lock_guard lock(mu);
      return answer("check_is_can_challenge", "[" + std::to_string(can_challenge) + "]");
    });
    server.AnswerWith(kMod, "get_player_cd_time", [this, answer](const FakeRequest&) {
      std::lock_guard lock(mu);
      return answer("get_player_cd_time", "[" + std::to_string(cooldown) + "]");
    });
    // Answers [leader,[members]] with the first member as leader, or [0,[]] when the player is in
    // no team.
    server.AnswerWith(kMod, "get_player_team_info", [this, &server](const FakeRequest&) {
      std::lock_guard lock(mu);
      std::string values = "[0,[]]";
      if (const ModelTeam* own = Find(player_team)) {
        std::string members;
        for (int m : own->members)
          members += (members.empty() ? "[" : ",[") + std::to_string(m) + ",\"\",\"\",0]";
        // Expects the player's team to have at least one member.
        values = "[" + std::to_string(own->members[0]) + ",[" + members + "]]";
      }
      Bytes bytes = server.Frame(kMod, "get_player_team_info", values);
      // The notice follows the team-info frame in the same send, so the client reads it during the
      // pass that asked for team info.
      if (new_team_behind_team_info) {
        bytes += server.Frame(kMod, "notify_new_team", TeamEntry(*new_team_behind_team_info));
        teams.push_back(*new_team_behind_team_info);
        new_team_behind_team_info.reset();
      }
      return FakeAnswer{FakeSend{bytes}};
    });
    server.AnswerWith(kMod, "join_multiple_mission_team", [this, answer](const FakeRequest& r) {
      std::lock_guard lock(mu);
      // The team id is the request's first value.
      const int id = JsonToInt32(ParseJson(r.values).At(0).get());
      // A pending refusal wins over a team that exists, and its code is sent back unchanged.
      if (!join_refusals.empty()) {
        const int code = join_refusals.front();
        join_refusals.pop_front();
        std::erase_if(teams, [id](const ModelTeam& t) { return t.id == id; });
        return answer("join_multiple_mission_team", "[" + std::to_string(code) + "]");
      }
      ModelTeam* team = Find(id);
      // An unknown id is answered with 9, a success with 6.
      if (!team) return answer("join_multiple_mission_team", "[9]");
      team->members.push_back(kPlayerId);
      player_team = id;
      return answer("join_multiple_mission_team", "[6]");
    });
    server.AnswerWith(kMod, "create_multiple_mission_team", [this, answer](const FakeRequest&) {
      std::lock_guard lock(mu);
      // The created team gets id kCreatedTeam, key 0 and state 0, with the player as its only
      // member and so its leader.
      teams.push_back(ModelTeam{kCreatedTeam, 0, 0, {kPlayerId}});
      player_team = kCreatedTeam;
      return answer("create_multiple_mission_team", "[6]");
    });
    // The fight is over at once: its answer comes with the war-result notice.
    server.AnswerWith(kMod, "fight_multiple_mission", [&server](const FakeRequest&) {
      // Both frames go out in one send, so the war-result notice arrives right behind the fight's
      // answer.
      return FakeAnswer{FakeSend{server.Frame(kMod, "fight_multiple_mission", "[6]") +
                                 server.Frame(kMod, "notify", "[[[15]]]")}};
    });
    server.AnswerWith(kMod, "get_war_result", [answer](const FakeRequest&) {
      return answer("get_war_result", "[0,0,0,[],[],[],[]]");
    });
    // Removes the player from their team, clears player_team and starts the war cool-down, so the
    // next get_player_cd_time answers 300.
    server.AnswerWith(kMod, "leave_multiple_mission_war", [this, answer](const FakeRequest&) {
      std::lock_guard lock(mu);
      if (ModelTeam* own = Find(player_team)) std::erase(own->members, kPlayerId);
      player_team = 0;
      cooldown = war_cooldown;
      return answer("leave_multiple_mission_war", "[]");
    });
  }
};

class MultipleMissionE2eTest : public ::testing::Test {
 protected:
  // The protocol tables are loaded once for the whole suite.
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    // Starts with no sessions left over from an earlier test.
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *server_);
    // Runs the handshake over the fake link; without it no request of the test reaches the server.
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    // Matches kPlayerId, the id the model adds to teams on joins and creation.
    session_->connection.player_id = std::to_string(kPlayerId);
    session_->connection.server_time = 1000;
    session_->settings.auto_multiple_mission = 1;
    // Marks row 1 running; the third test shows that a stopped row only keeps the team list.
    SetRowState(1, kRunStateRunning);
    // The canned answer that Settle's round trip waits for.
    server_->Reply(kPlayer, "server_time", "[1000]");
    model_.Install(*server_);
    InstallAutomation();
    // After the handshake, whose waits run on the real clock.
    clock_.emplace(500);
    // Drops the handshake's lines, so TakeLogged returns only the test's own.
    log_.text.clear();
  }
  void TearDown() override {
    // Clears the global hooks and timer ticks, so no later test runs with this one's.
    g_automation_hooks = {};
    g_main_timer_ticks = {};
    clock_.reset();
    ReleaseAllSessions();
  }

  // A round trip behind everything sent so far: once it is back, the server has recorded every
  // earlier request and the handlers of the pushes before it have run.
  void Settle() {
    // Counting first makes the wait below end only on the answer to this request, not an earlier
    // one.
    const int before = server_->CountOf(kPlayer, "server_time");
    RunRequest(*session_, kPlayer, "server_time", RequestArgs({}));
    ASSERT_TRUE(WaitPumpingUntil(
        [&] { return server_->CountOf(kPlayer, "server_time") > before; }, kLongWaitMs));
  }

  // The team dungeon's requests since the last call, as "action" or "action [values]".
  std::vector<std::string> TakeSent() {
    // Keeps only team-dungeon requests; a request with values "[]" is shown as its action alone,
    // others as "leave_multiple_mission_war [77]".
    std::vector<std::string> sent;
    for (const FakeRequest& r : server_->Requests())
      if (r.module == kMod) sent.push_back(r.values == "[]" ? r.action : r.action + " " + r.values);
    // Clearing makes the next call see only newer requests and resets the counts WaitForSent
    // checks.
    server_->ClearRequests();
    return sent;
  }

  std::vector<std::string> TakeLogged() {
    std::vector<std::string> lines;
    size_t at = 0;
    // Expects each logged line to end in CRLF and to be at least 18 characters long, and drops
    // those first 18 before comparing.
    while (at < log_.text.size()) {
      size_t end = log_.text.find("\r\n", at);
      lines.push_back(log_.text.substr(at, end - at).substr(18));
      at = end + 2;
    }
    log_.text.clear();
    return lines;
  }

  // Sends a team-dungeon frame that no request asked for, as the server's notices are.
  void Push(const char* action, const std::string& values) {
    server_->Push(server_->Frame(kMod, action, values));
  }
  // Waits until the handlers of a push have sent their count-th request of action.
  void WaitForSent(const char* action, int count) {
    ASSERT_TRUE(WaitPumpingUntil([&] { return server_->CountOf(kMod, action) >= count; },
                                 kLongWaitMs))
        << action;
  }

  TeamDungeonState& team() { return session_->activity.team; }
  // The slot the passes set, such as 300 after a war or 600 after the panel closes.
  int32_t& countdown() { return session_->countdowns[CountdownSlot::team_dungeon]; }

  RecordingLogBox log_;
  DungeonModel model_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
  std::optional<SteppingWaitClock> clock_;
  WaitCountdownTicker ticker_{100};
};

// Converts each UTF-8 text with Gbk, so it matches the bytes the log holds.
std::vector<std::string> Texts(std::initializer_list<std::u8string_view> texts) {
  std::vector<std::string> out;
  for (std::u8string_view t : texts) out.push_back(Gbk(t));
  return out;
}

std::vector<int32_t> TeamIds(const TeamDungeonState& state) {
  std::vector<int32_t> ids;
  for (const TeamDungeonEntry& t : state.teams) ids.push_back(t.id);
  return ids;
}

TEST_F(MultipleMissionE2eTest, JoinsAnOpenTeamAndLeavesItsWarWithItsId) {
  // Team 71 already has three members and team 78 has state 0, so the join picks team 77.
  model_.teams = {{71, 900, 1, {6100, 6101, 6102}},
                  {77, 500, 1, {6000, 6001}},
                  {78, 700, 0, {6200}}};
  // With dungeon 3 listed three times the pass goes on, while {3,3,4} in the last test makes it
  // close.
  model_.dungeons = {3, 3, 3};

  OnExecuteTimer();

  ASSERT_TRUE(WaitForFibers(kLongWaitMs));
  // WaitForFibers alone does not show the requests were recorded, so Settle follows it.
  Settle();
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{"open_multiple_mission", "check_is_can_challenge",
                                                  "get_player_cd_time", "get_player_team_info",
                                                  "join_multiple_mission_team [77]"}));
  // Only the joined team is left in the list after the pass.
  EXPECT_EQ(TeamIds(team()), std::vector<int32_t>{77});
  EXPECT_EQ(team().in_team, 1);
  EXPECT_EQ(team().team_id, 77);

  // The third member came: the player does not lead, so nobody here starts the fight.
  Push("notify_update_member_number", "[77,3]");
  // The team-info request is the only thing this notice causes.
  WaitForSent("get_player_team_info", 1);
  Settle();
  EXPECT_EQ(TakeSent(), std::vector<std::string>{"get_player_team_info"});
  EXPECT_EQ(team().in_team, 1);

  Push("notify", "[[[15]]]");
  // get_player_cd_time is the last request of the war-result chain.
  WaitForSent("get_player_cd_time", 1);
  Settle();
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{"get_war_result",
                                                  "leave_multiple_mission_war [77]",
                                                  "get_player_cd_time"}));
  EXPECT_EQ(team().opened, 0);
  EXPECT_EQ(team().in_team, 0);
  EXPECT_EQ(team().team_id, 0);
  // The model's war_cooldown of 300, read back through get_player_cd_time.
  EXPECT_EQ(countdown(), 300);
  EXPECT_EQ(TakeLogged(), Texts({u8"进入多人副本", u8"加入队伍成功", u8"查看多人副本战斗结果",
                                 u8"多人副本战斗结束", u8"离开战场"}));

  // A second round with another team: its own id goes with the leave, and the first team's
  // end concerns the player no more.
  {
    // The lock is needed because the model's state is shared with the server's thread.
    std::lock_guard lock(model_.mu);
    model_.teams = {{88, 600, 1, {6300}}};
    // Both cool-downs are cleared, so the first war's 300 does not hold back the second pass.
    model_.cooldown = 0;
  }
  countdown() = 0;
  OnExecuteTimer();
  ASSERT_TRUE(WaitForFibers(kLongWaitMs));
  Push("notify", "[[[15]]]");
  // The count is 2 because the second pass's own checks send one get_player_cd_time and the war's
  // end sends another.
  WaitForSent("get_player_cd_time", 2);
  Settle();
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{
                            "open_multiple_mission", "check_is_can_challenge",
                            "get_player_cd_time", "get_player_team_info",
                            "join_multiple_mission_team [88]", "get_war_result",
                            "leave_multiple_mission_war [88]", "get_player_cd_time"}));
  // Team 77 is the team of the first round, which the player has left.
  Push("notify_drop_team", "[77]");
  Settle();
  // The second round trip gives any request sent by the notice's handlers time to be recorded.
  Settle();
  EXPECT_TRUE(TakeSent().empty());
  // The countdown keeps the second war's 300.
  EXPECT_EQ(countdown(), 300);
}

TEST_F(MultipleMissionE2eTest, CreatesATeamAfterAMinuteAndItsLeaderStartsTheFight) {
  session_->settings.multiple_mission_create_team = 1;
  // With these dungeons and creation on, the pass ends by creating a team.
  model_.dungeons = {4, 3, 3, 3};  // dungeon 3 counted 2

  const int64_t start_ms = clock_->now();
  OnExecuteTimer();
  ASSERT_TRUE(WaitForFibers(kLongWaitMs));
  Settle();
  // The pass waits at least 60000 ms on the stepping clock before it creates.
  EXPECT_GE(clock_->now() - start_ms, 60000);
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{"open_multiple_mission", "check_is_can_challenge",
                                                  "get_player_cd_time", "get_player_team_info",
                                                  "create_multiple_mission_team [3,5]"}));
  EXPECT_EQ(TakeLogged(), Texts({u8"进入多人副本", u8"创建队伍成功"}));
  EXPECT_EQ(team().in_team, 1);
  // After creating, the countdown is 0, so the next pass is not held back.
  EXPECT_EQ(countdown(), 0);

  {
    std::lock_guard lock(model_.mu);
    // Fills the created team to three with the player first, so the player leads a full team and
    // the next pass starts the fight.
    model_.Find(kCreatedTeam)->members = {kPlayerId, 6001, 6002};
  }
  // The fight's answer brings the war result, whose chain runs inside this pass; the cool-down
  // it ends with outweighs the pass's own pacing.
  OnExecuteTimer();
  ASSERT_TRUE(WaitForFibers(kLongWaitMs));
  Settle();
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{"get_player_team_info", "fight_multiple_mission",
                                                  "get_war_result",
                                                  "leave_multiple_mission_war [0]",
                                                  "get_player_cd_time"}));
  EXPECT_EQ(TakeLogged(), Texts({u8"开始多人副本战斗", u8"查看多人副本战斗结果",
                                 u8"多人副本战斗结束", u8"离开战场"}));
  // The war's 300 stays, as the comment above says.
  EXPECT_EQ(countdown(), 300);
  EXPECT_EQ(team().in_team, 0);

  // The checks while in a team pace the next ones.
  struct Case {
    std::vector<int> members;  // of the player's team; empty: in none
    int32_t in_team;
    int32_t countdown;
  } cases[] = {{{kPlayerId, 6001}, 1, 10}, {{}, 0, 5}};
  for (const Case& c : cases) {
    {
      std::lock_guard lock(model_.mu);
      // An empty member list stands for the player being in no team.
      model_.player_team = c.members.empty() ? 0 : kCreatedTeam;
      if (!c.members.empty()) model_.Find(kCreatedTeam)->members = c.members;
    }
    // Each case starts as a pass inside a team with no wait left.
    team().opened = 1;
    team().in_team = 1;
    countdown() = 0;
    OnExecuteTimer();
    ASSERT_TRUE(WaitForFibers(kLongWaitMs));
    Settle();
    // With two members, or with no team, the pass only checks team info: no fight and no new open.
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"get_player_team_info"});
    EXPECT_EQ(team().in_team, c.in_team);
    EXPECT_EQ(countdown(), c.countdown);
  }
}

TEST_F(MultipleMissionE2eTest, NewTeamNoticeDuringAPassStartsNoSecondPass) {
  model_.dungeons = {3, 3, 3};
  // The notice arrives with the team-info answer during the pass, so team 90 is listed mid-pass
  // and joined without a second open.
  model_.new_team_behind_team_info = ModelTeam{90, 500, 1, {6400}};
  OnExecuteTimer();
  ASSERT_TRUE(WaitForFibers(kLongWaitMs));
  Settle();
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{"open_multiple_mission", "check_is_can_challenge",
                                                  "get_player_cd_time", "get_player_team_info",
                                                  "join_multiple_mission_team [90]"}));
  EXPECT_EQ(team().team_id, 90);

  // A stopped account keeps the list only.
  team() = TeamDungeonState();
  team().opened = 1;
  SetRowState(1, kRunStateStopped);
  Push("notify_new_team", TeamEntry(ModelTeam{91, 500, 1, {6500}}));
  // Waits for the notice's handler to fill the list, since no request marks its end.
  ASSERT_TRUE(WaitPumpingUntil([&] { return !team().teams.empty(); }, kLongWaitMs));
  Settle();
  EXPECT_EQ(TeamIds(team()), std::vector<int32_t>{91});
  // The stopped account sends nothing in answer to the notice.
  EXPECT_TRUE(TakeSent().empty());
}

// The notices of one push run in order, each after the requests of the one before it have been
// answered: every answer comes late, and a request sent while the answer to the one before it
// is still due is listed.
TEST_F(MultipleMissionE2eTest, NoticesRunInOrderEachAfterTheRequestsOfTheOneBefore) {
  // Each answer is sent this many milliseconds late.
  static constexpr int kAnswerDelayMs = 250;
  // due is when the last answer is still outstanding; early lists requests that arrived before it.
  struct Pacing {
    std::mutex mutex;
    std::chrono::steady_clock::time_point due;
    std::vector<std::string> early;
  };
  auto pacing = std::make_shared<Pacing>();
  // The answers for the four requests this push causes; each is sent after pause_ms.
  const std::pair<const char*, const char*> answers[] = {
      {"get_war_result", "[0,0,0,[],[],[],[]]"},
      {"leave_multiple_mission_war", "[]"},
      {"get_player_cd_time", "[300]"},
      {"get_multiple_mission_status", "[0,[]]"}};
  for (const auto& [action, values] : answers) {
    server_->AnswerWith(kMod, action, [this, pacing, action, values](const FakeRequest& r) {
      std::lock_guard lock(pacing->mutex);
      const auto now = std::chrono::steady_clock::now();
      // A request that arrives while the previous answer is still outstanding is recorded as
      // early.
      if (now < pacing->due) pacing->early.push_back(r.action);
      pacing->due = now + std::chrono::milliseconds(kAnswerDelayMs);
      FakeSend send{server_->Frame(kMod, action, values)};
      send.pause_ms = kAnswerDelayMs;
      return FakeAnswer{send};
    });
  }
  // The session is set as if in team 77, so the leave carries that id.
  team().opened = team().in_team = 1;
  team().team_id = 77;
  // Two notices in one push; the second one's request comes after the whole chain of the first.
  Push("notify", "[[[15],[16]]]");
  WaitForSent("get_multiple_mission_status", 1);
  ASSERT_TRUE(WaitForFibers(kLongWaitMs));
  EXPECT_EQ(TakeSent(),
            (std::vector<std::string>{"get_war_result", "leave_multiple_mission_war [77]",
                                      "get_player_cd_time", "get_multiple_mission_status"}));
  {
    std::lock_guard lock(pacing->mutex);
    // Empty means each request waited for the answer to the one before it.
    EXPECT_EQ(pacing->early, std::vector<std::string>{});
  }
  EXPECT_EQ(TakeLogged(), Texts({u8"查看多人副本战斗结果", u8"多人副本战斗结束", u8"离开战场",
                                 u8"多人副本开始"}));
  EXPECT_EQ(team().opened, 0);
  EXPECT_EQ(team().in_team, 0);
  EXPECT_EQ(countdown(), -1);  // the status came last and names no window
}

TEST_F(MultipleMissionE2eTest, RefusedJoinRebuildsTheListsAndTheLoopGoesOn) {
  model_.teams = {{77, 500, 1, {6000, 6001}}, {79, 400, 1, {6100}}};
  model_.dungeons = {3, 3, 3};
  // Only the first join is refused, with code 10; the model then drops team 77.
  model_.join_refusals = {10};
  OnExecuteTimer();
  ASSERT_TRUE(WaitForFibers(kLongWaitMs));
  Settle();
  // The refusal leads to close, open, team info and a join of team 79, the only team left; the
  // challenge and cool-down checks are not repeated.
  EXPECT_EQ(TakeSent(), (std::vector<std::string>{
                            "open_multiple_mission", "check_is_can_challenge",
                            "get_player_cd_time", "get_player_team_info",
                            "join_multiple_mission_team [77]", "close_multiple_mission",
                            "open_multiple_mission", "get_player_team_info",
                            "join_multiple_mission_team [79]"}));
  EXPECT_EQ(TakeLogged(), Texts({u8"进入多人副本", u8"加入队伍失败,满员了", u8"进入多人副本",
                                 u8"加入队伍成功"}));
  EXPECT_EQ(team().team_id, 79);
}

TEST_F(MultipleMissionE2eTest, ClosesWhenNothingIsLeftAndWaitsWhenItMayNotCreate) {
  // The four checks each pass begins with.
  const std::vector<std::string> looked = {"open_multiple_mission", "check_is_can_challenge",
                                           "get_player_cd_time", "get_player_team_info"};
  struct Case {
    const char* name;
    int can_challenge;
    std::vector<int> dungeons;
    int32_t create;
    std::vector<std::string> sent;
    std::vector<std::string> logged;
    int32_t opened;
    int32_t countdown;
  } cases[] = {
      {"no challenge left", 0, {3, 3, 3}, 1,
       {"open_multiple_mission", "check_is_can_challenge", "close_multiple_mission"},
       Texts({u8"进入多人副本", u8"关闭多人副本，无副本可进"}), 0, 600},
      {"no dungeon counted twice", 1, {3, 3, 4}, 1, {},
       Texts({u8"进入多人副本", u8"多副本已经全部打完"}), 0, 600},
      {"dungeons left, creating not allowed", 1, {3, 3, 3}, 0, looked,
       Texts({u8"进入多人副本"}), 1, 0},
  };
  // The second case sends all four checks before closing, so its list is built here from looked.
  cases[1].sent = looked;
  cases[1].sent.push_back("close_multiple_mission");
  for (const Case& c : cases) {
    {
      std::lock_guard lock(model_.mu);
      model_.can_challenge = c.can_challenge;
      model_.dungeons = c.dungeons;
    }
    team() = TeamDungeonState();
    // A nonzero team id lets the last check show that every case clears it.
    team().team_id = 66;
    countdown() = 0;
    session_->settings.multiple_mission_create_team = c.create;
    OnExecuteTimer();
    ASSERT_TRUE(WaitForFibers(kLongWaitMs));
    Settle();
    EXPECT_EQ(TakeSent(), c.sent) << c.name;
    EXPECT_EQ(TakeLogged(), c.logged) << c.name;
    EXPECT_EQ(team().opened, c.opened) << c.name;
    // A closed panel leaves 600; a pass that stays open leaves 0.
    EXPECT_EQ(countdown(), c.countdown) << c.name;
    EXPECT_EQ(team().team_id, 0) << c.name;  // closed, or found in no team
  }
}

}  // namespace
