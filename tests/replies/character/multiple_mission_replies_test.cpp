// Replies of the team dungeon module: the panel's lists, the sort, the time windows, the
// cool-down and challenge check, create, join and fight, the team information, the notices and
// the war-result chain, on a session whose requests are answered from a script.
#include "replies/character/multiple_mission_replies.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Drives the team dungeon reply dispatcher with literal JSON replies and checks the team state,
// the team-dungeon countdown, the lines logged under the account's tag and the requests sent. The
// fixture's sink records each request as its action followed by the hex of its frame past the
// first six bytes. When the test has scripted a reply for that action, the sink hands it straight
// back to the dispatcher inside the send, so a chain of requests runs to its end within one
// Dispatch. Dispatch then waits for the fibers the handler started, and TakeSent hands over and
// clears the recorded requests between cases.
Json Reply(const std::string& text) {
  Json reply = ParseJson(text);
  EXPECT_TRUE(reply.IsArray()) << text;
  return reply;
}

// A team entry of the open reply and the new-team notice.
std::string TeamEntry(int id, int key, int count, int state, const char* name = "T") {
  // Builds the ten-element team form: id, key, name, count, a zero, an empty text, state at index
  // 6, then a zero, an empty text and a zero.
  return "[" + std::to_string(id) + "," + std::to_string(key) + ",\"" + name + "\"," +
         std::to_string(count) + ",0,\"\"," + std::to_string(state) + ",0,\"\",0]";
}

// The four numbers a case compares, so names and other fields stay out of the equality.
struct Team {
  int32_t id;
  int32_t key;
  int32_t count;
  int32_t state;
  bool operator==(const Team&) const = default;
};

std::vector<Team> Teams(const std::vector<TeamDungeonEntry>& list) {
  std::vector<Team> out;
  for (const TeamDungeonEntry& e : list) out.push_back({e.id, e.key, e.count, e.state});
  return out;
}

// googletest finds this overload to print a Team in failure messages.
void PrintTo(const Team& t, std::ostream* os) {
  *os << "{id " << t.id << ", key " << t.key << ", count " << t.count << ", state " << t.state
      << "}";
}

class MultipleMissionRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  MultipleMissionRepliesTest() {
    session_.connection.account_key = "10001";
    session_.connection.host = "game.example";
    session_.connection.link_state = "online";
    session_.connection.player_id = "5001";
    // A request "sent" here is recorded as its action and argument bytes and answered at once
    // with the scripted reply of its action, handled as the link would handle it.
    SetRequestSinkForTests([this](AccountSession& s, const Bytes& frame) {
      // The action is copied first because a request the handler sends while answering sets
      // awaited_action anew.
      const std::string action = s.connection.awaited_action;
      // Only the bytes past the first six are shown, so a request without arguments is recorded as
      // its bare action.
      const std::string args = ToHex(frame.substr(6));
      sent_.push_back(args.empty() ? action : action + " " + args);
      auto reply = replies_.find(action);
      if (reply != replies_.end()) {
        s.connection.wait_countdown = 0;
        // Handling the scripted reply inside the send runs a whole chain of requests within one
        // Dispatch, in the order they are sent.
        DispatchMultipleMissionReply(s, action, Reply(reply->second));
      }
      // The wait ends on every send, so an action without a script acts as answered with nothing.
      s.connection.wait_countdown = 0;
      return true;
    });
  }
  ~MultipleMissionRepliesTest() override {
    SetRequestSinkForTests(nullptr);
    SetComputerClockSource(nullptr);
  }

  void Dispatch(const char* action, const std::string& reply) {
    DispatchMultipleMissionReply(session_, action, Reply(reply));
    // Through to the end of the routines the handler started in their fibers.
    ASSERT_TRUE(WaitForFibers());
  }

  // std::exchange hands over the recorded list and leaves sent_ empty for the next case.
  std::vector<std::string> TakeSent() { return std::exchange(sent_, {}); }

  TeamDungeonState& team() { return session_.activity.team; }
  // A reference into the session's countdowns at the team-dungeon slot; cases preset it and read
  // it back.
  int32_t& countdown() { return session_.countdowns[CountdownSlot::team_dungeon]; }

  SteppingWaitClock clock_{100};
  RecordingLogBox log_;
  AccountSession session_;
  std::map<std::string, std::string> replies_;
  std::vector<std::string> sent_;
};

// The log box holds GBK bytes, so expected UTF-8 lines are converted before comparing.
std::vector<std::string> Texts(std::initializer_list<std::u8string_view> texts) {
  std::vector<std::string> out;
  for (std::u8string_view t : texts) out.push_back(Gbk(t));
  return out;
}

TEST_F(MultipleMissionRepliesTest, OpenReplyRebuildsTeamsAndDungeonsFromItsFirstElement) {
  const std::string a = TeamEntry(1, 5, 2, 1, "A"), b = TeamEntry(2, 9, 1, 0, "B");
  const std::string d3 = "[3,\"a\"]", d4 = "[4,\"b\"]";
  const std::string all = "[" + a + "," + b + "," + d3 + "," + d3 + "," + d3 + "," + d4 + "]";
  const std::string third = "[" + d3 + "," + d4 + "]";
  // Only element 0 of the reply is read. Its ten-element entries become the teams, here with key 9
  // ahead of key 5, and its two-element entries become the dungeons, one per key in first-seen
  // order. Each dungeon's count is how many later entries repeat its key: d3 three times gives {3,
  // 2}, d4 once gives {4, 0}.
  struct Case {
    const char* name;
    std::string reply;  // the groups as the decoder shares them out
    std::vector<Team> teams;
    std::vector<std::pair<int32_t, int32_t>> missions;  // key, count
  } cases[] = {
      {"three groups sharing one array", "[" + all + "," + all + "," + all + "]",
       {{2, 9, 1, 0}, {1, 5, 2, 1}},
       {{3, 2}, {4, 0}}},
      {"empty second group: the third is not in element 0",
       "[[" + a + "," + b + "],[" + d3 + "," + d4 + "]," + third + "]",
       {{2, 9, 1, 0}, {1, 5, 2, 1}},
       {}},
      {"empty first group: element 0 holds the dungeons",
       "[[" + d3 + "," + d3 + "," + d4 + "],[" + d3 + "," + d3 + "," + d4 + "],[" + d3 + "," +
           d3 + "," + d4 + "]]",
       {},
       {{3, 1}, {4, 0}}},
      {"no entries at all", "[[],[],[]]", {}, {}},
      {"an entry of another length is passed over", "[[" + a + ",[7,\"x\",1]],[],[]]",
       {{1, 5, 2, 1}},
       {}},
  };
  for (const Case& c : cases) {
    // The lists are first filled with blank entries so each case shows they are replaced rather
    // than added to.
    team().opened = 0;
    team().teams.assign(2, TeamDungeonEntry{});
    team().missions.assign(3, TeamDungeonEntry{});
    Dispatch("open_multiple_mission", c.reply);
    EXPECT_EQ(team().opened, 1) << c.name;
    EXPECT_EQ(Teams(team().teams), c.teams) << c.name;
    std::vector<std::pair<int32_t, int32_t>> missions;
    for (const TeamDungeonEntry& m : team().missions) {
      EXPECT_EQ(m.id, 0) << c.name;
      missions.emplace_back(m.key, m.count);
    }
    EXPECT_EQ(missions, c.missions) << c.name;
    // Lines are taken by the tag of account_key 10001; each accepted open reply logs the entry
    // line once.
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Texts({u8"进入多人副本"})) << c.name;
  }
  // The last case leaves its single team, whose name A comes through from the entry's third
  // element.
  EXPECT_EQ(team().teams.empty() ? "" : team().teams[0].name, "A");

  // Too short: nothing changes.
  team().opened = 0;
  Dispatch("open_multiple_mission", "[[],[]]");
  EXPECT_EQ(team().opened, 0);
  // The one team of the last case remains, so the short reply did not clear the list.
  EXPECT_EQ(team().teams.size(), 1u);
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
  EXPECT_TRUE(TakeSent().empty());
}

TEST_F(MultipleMissionRepliesTest, SortKeepsEqualKeysInTheirOrder) {
  struct Case {
    std::vector<int32_t> keys;  // ids are the positions 1, 2, ...
    int32_t descending;
    std::vector<int32_t> ids;
  } cases[] = {
      {{7, 9, 7}, 1, {2, 1, 3}},
      {{7, 9, 7}, 0, {1, 3, 2}},
      {{-1, 5, 5, -1}, 1, {2, 3, 1, 4}},
      {{}, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<TeamDungeonEntry> list;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      list.emplace_back();
      list.back().id = static_cast<int32_t>(i + 1);
      list.back().key = c.keys[i];
    }
    // A stable sort on key, largest first when descending is non-zero and smallest first when it
    // is 0: keys 7, 9, 7 give ids 2, 1, 3 or 1, 3, 2, the two 7s keeping their first order.
    SortTeamList(list, c.descending);
    std::vector<int32_t> ids;
    for (const TeamDungeonEntry& e : list) ids.push_back(e.id);
    EXPECT_EQ(ids, c.ids) << ::testing::PrintToString(c.keys) << " descending " << c.descending;
  }
}

TEST_F(MultipleMissionRepliesTest, StatusReplyTakesTheEarliestWindowNotYetEnded) {
  // The chosen window is the earliest start among those whose end is after now, the first of equal
  // starts winning, and a window ending exactly at now counts as ended. The countdown becomes
  // start minus now when that start lies ahead (50 − 10 = 40), stays at 77 while the window runs,
  // and is −1 with start and end 0 when none is left.
  struct Case {
    const char* name;
    std::optional<int64_t> server_time;
    const char* reply;
    int64_t start, end;
    int32_t countdown;  // 77 before
  } cases[] = {
      {"window ahead", 10, "[0,[[100,200],[50,300]]]", 50, 300, 40},
      {"window running", 120, "[0,[[100,200],[50,300]]]", 50, 300, 77},
      {"the first of equal starts", 10, "[0,[[100,200],[100,300]]]", 100, 200, 90},
      {"a window ending now has ended", 200, "[0,[[100,200],[250,400]]]", 250, 400, 50},
      {"none left", 500, "[0,[[100,200],[50,300]]]", 0, 0, -1},
      {"no windows", 500, "[0,[]]", 0, 0, -1},
      {"no group", 500, "[0]", 0, 0, -1},
      // The computer's clock, 10, stands in for the server's.
      {"no server time", std::nullopt, "[0,[[100,200]]]", 100, 200, 90},
      {"too short", 10, "[]", 1, 2, 77},
  };
  // The computer clock is pinned at 10 so the case without a server time has a known now.
  SetComputerClockSource([] { return int64_t{10}; });
  for (const Case& c : cases) {
    session_.connection.server_time = c.server_time;
    // Sentinels 1, 2 and 77 show which fields a reply wrote; the too-short reply keeps all three.
    team().window_start = 1;
    team().window_end = 2;
    countdown() = 77;
    Dispatch("get_multiple_mission_status", c.reply);
    EXPECT_EQ(team().window_start, c.start) << c.name;
    EXPECT_EQ(team().window_end, c.end) << c.name;
    EXPECT_EQ(countdown(), c.countdown) << c.name;
  }
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(MultipleMissionRepliesTest, CooldownAndChallengeCheck) {
  // The cool-down reply copies element 0 into the countdown. The challenge check stores 1 for any
  // non-zero element 0, as 2 shows, and 0 for 0. Empty replies change neither.
  struct Case {
    const char* action;
    const char* reply;
    int32_t countdown;      // 9 before
    int32_t can_challenge;  // 5 before
  } cases[] = {
      {"get_player_cd_time", "[300]", 300, 5},
      {"get_player_cd_time", "[0]", 0, 5},
      {"get_player_cd_time", "[]", 9, 5},
      {"check_is_can_challenge", "[2]", 9, 1},
      {"check_is_can_challenge", "[0]", 9, 0},
      {"check_is_can_challenge", "[]", 9, 5},
  };
  for (const Case& c : cases) {
    countdown() = 9;
    team().can_challenge = 5;
    Dispatch(c.action, c.reply);
    EXPECT_EQ(countdown(), c.countdown) << c.action << c.reply;
    EXPECT_EQ(team().can_challenge, c.can_challenge) << c.action << c.reply;
  }
}

TEST_F(MultipleMissionRepliesTest, CreateJoinAndFightReplies) {
  // These scripts let the recovery chain after a failed join finish. Close has no script and is
  // answered with nothing, open's empty groups log the entry line, and team information with
  // leader 0 reports no team.
  replies_ = {{"open_multiple_mission", "[[],[],[]]"}, {"get_player_team_info", "[0,[]]"}};
  const std::vector<std::string> recovery = {"close_multiple_mission", "open_multiple_mission",
                                             "get_player_team_info"};
  // Code 6 is success for all three actions. A created team gives in_team 1 with team_id 0, and a
  // joined one takes joining_team_id 77. A failed create keeps 55, while every failed join ends at
  // team_id 0 and sends the recovery chain; fight replies only log.
  struct Case {
    const char* action;
    const char* reply;
    std::u8string logged;
    int32_t in_team;  // 0 before
    int32_t team_id;  // 55 before, 77 being joined
    std::vector<std::string> sent;
  } cases[] = {
      {"create_multiple_mission_team", "[6]", u8"创建队伍成功", 1, 0, {}},
      {"create_multiple_mission_team", "[7]", u8"创建队伍失败", 0, 55, {}},
      {"join_multiple_mission_team", "[6]", u8"加入队伍成功", 1, 77, {}},
      {"join_multiple_mission_team", "[8]", u8"加入队伍失败,队伍数已满", 0, 0, recovery},
      {"join_multiple_mission_team", "[9]", u8"加入队伍失败,无效队伍", 0, 0, recovery},
      {"join_multiple_mission_team", "[10]", u8"加入队伍失败,满员了", 0, 0, recovery},
      {"join_multiple_mission_team", "[3]", u8"加入队伍失败", 0, 0, recovery},
      {"fight_multiple_mission", "[6]", u8"开始多人副本战斗", 0, 55, {}},
      {"fight_multiple_mission", "[1]", u8"多人副本战斗错误", 0, 55, {}},
      {"create_multiple_mission_team", "[]", u8"", 0, 55, {}},
      {"join_multiple_mission_team", "[]", u8"", 0, 55, {}},
      {"fight_multiple_mission", "[]", u8"", 0, 55, {}},
  };
  for (const Case& c : cases) {
    team().in_team = 0;
    team().team_id = 55;
    team().joining_team_id = 77;
    Dispatch(c.action, c.reply);
    EXPECT_EQ(team().in_team, c.in_team) << c.action << c.reply;
    EXPECT_EQ(team().team_id, c.team_id) << c.action << c.reply;
    std::vector<std::string> logged;
    if (!c.logged.empty()) logged.push_back(Gbk(c.logged));
    // A case that sends the recovery chain also logs the entry line of the scripted open reply,
    // after its own line.
    if (!c.sent.empty()) logged.push_back(Gbk(u8"进入多人副本"));
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), logged) << c.action << c.reply;
    EXPECT_EQ(TakeSent(), c.sent) << c.action << c.reply;
  }
}

TEST_F(MultipleMissionRepliesTest, TeamInformationSetsInTeamAndTheLeaderOfThreeFights) {
  // Element 0 is the leader's id and element 1 the members, each led by a player id. Leader 0, or
  // an own id not among the members, clears in_team and team_id. Being the leader or a member sets
  // in_team 1 and keeps team_id, and only a leader with three members sends the fight request.
  struct Case {
    const char* name;
    const char* reply;
    int32_t in_team;  // 1 before
    int32_t team_id;  // 77 before
    bool fights;
  } cases[] = {
      {"leader 0 is no team", "[0,[[5001,\"\",\"\",0],[2,\"\",\"\",0],[3,\"\",\"\",0]]]", 0, 0,
       false},
      {"own team of two", "[5001,[[5001,\"\",\"\",0],[2,\"\",\"\",0]]]", 1, 77, false},
      {"own team of three", "[5001,[[5001,\"\",\"\",0],[2,\"\",\"\",0],[3,\"\",\"\",0]]]", 1, 77,
       true},
      {"another's team of three", "[6000,[[6000,\"\",\"\",0],[5001,\"\",\"\",0],[3,\"\",\"\",0]]]",
       1, 77, false},
      {"not among the members", "[6000,[[6000,\"\",\"\",0],[2,\"\",\"\",0]]]", 0, 0, false},
      {"no member group", "[6000]", 0, 0, false},
      {"too short", "[]", 1, 77, false},
  };
  for (const Case& c : cases) {
    team().in_team = 1;
    team().team_id = 77;
    Dispatch("get_player_team_info", c.reply);
    EXPECT_EQ(team().in_team, c.in_team) << c.name;
    EXPECT_EQ(team().team_id, c.team_id) << c.name;
    EXPECT_EQ(TakeSent(), c.fights ? std::vector<std::string>{"fight_multiple_mission"}
                                   : std::vector<std::string>{})
        << c.name;
  }
}

// What each kind of notice sends, logs and leaves. The sink answers inside the send, so the order
// against answers that come later is checked on the fake game server
// (automation/multiple_mission_e2e_test.cpp).
TEST_F(MultipleMissionRepliesTest, NoticesRunInOrderEachAfterTheRequestsOfTheOneBefore) {
  replies_ = {{"get_war_result", "[0,0,0,[],[],[],[]]"},
              {"leave_multiple_mission_war", "[]"},
              {"get_player_cd_time", "[300]"},
              {"get_player_team_info", "[6000,[[5001,\"\",\"\",0]]]"},
              {"get_multiple_mission_status", "[0,[]]"}};
  // A fixed server time gives the status replies in the chains a now to compare windows with.
  session_.connection.server_time = 1000;
  // Each notice entry holds one code. 15 and 16 together run the war-result chain: leave with its
  // four argument bytes, ask the cool-down, then ask the status. 14 asks the team information, 17
  // logs the stop line and asks the status, and 13 and 18 do nothing here. The countdown ends at
  // −1 because the status reply, with no windows, comes after the cool-down reply set 300.
  struct Case {
    const char* reply;
    std::vector<std::string> sent;
    std::vector<std::string> logged;
    int32_t flags;      // opened and in_team, 1 before
    int32_t countdown;  // 5 before
  } cases[] = {
      {"[[[15],[16]]]",
       {"get_war_result", "leave_multiple_mission_war 00 00 00 4D", "get_player_cd_time",
        "get_multiple_mission_status"},
       Texts({u8"查看多人副本战斗结果", u8"多人副本战斗结束", u8"离开战场", u8"多人副本开始"}),
       0,
       -1},
      {"[[[14]]]", {"get_player_team_info"}, {}, 1, 5},
      {"[[[17]]]", {"get_multiple_mission_status"}, Texts({u8"多人副本停止"}), 1, -1},
      {"[[[13],[18]]]", {}, {}, 1, 5},
      {"[[]]", {}, {}, 1, 5},
      {"[]", {}, {}, 1, 5},
  };
  for (const Case& c : cases) {
    team().opened = team().in_team = 1;
    team().team_id = 77;
    countdown() = 5;
    Dispatch("notify", c.reply);
    EXPECT_EQ(TakeSent(), c.sent) << c.reply;
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), c.logged) << c.reply;
    // The war-result chain ends in the scripted empty leave reply, which clears opened and
    // in_team; in the 14 case the team information keeps in_team at 1 since the own id is a
    // member.
    EXPECT_EQ(team().opened, c.flags) << c.reply;
    EXPECT_EQ(team().in_team, c.flags) << c.reply;
    EXPECT_EQ(countdown(), c.countdown) << c.reply;
  }
}

TEST_F(MultipleMissionRepliesTest, LeaveReplyWithoutElementsClearsTheTeamAndAsksTheCooldown) {
  // Only the cool-down is scripted; the empty leave reply clears the team itself and then asks for
  // it.
  replies_ = {{"get_player_cd_time", "[120]"}};
  team().opened = team().in_team = 1;
  team().team_id = 77;
  Dispatch("leave_multiple_mission_war", "[]");
  EXPECT_EQ(team().opened, 0);
  EXPECT_EQ(team().in_team, 0);
  EXPECT_EQ(team().team_id, 0);
  EXPECT_EQ(countdown(), 120);
  EXPECT_EQ(log_.TakeMessagesOf("[10001]"), Texts({u8"离开战场"}));
  EXPECT_EQ(TakeSent(), std::vector<std::string>{"get_player_cd_time"});

  // A war result short of its seven elements leaves nothing.
  Dispatch("get_war_result", "[0,0,0,[],[],[]]");
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(MultipleMissionRepliesTest, DropAndMemberCountNotices) {
  replies_ = {{"get_war_result", "[0,0,0,[],[],[],[]]"},
              {"leave_multiple_mission_war", "[]"},
              {"get_player_cd_time", "[0]"},
              {"get_player_team_info", "[6000,[[5001,\"\",\"\",0]]]"}};
  const std::vector<std::string> war_result = {
      "get_war_result", "leave_multiple_mission_war 00 00 00 4D", "get_player_cd_time"};
  // A drop sets count 3 on each entry with the dropped id and, when that id is the own team_id,
  // also runs the war-result chain and logs the break-up line first. A member-count notice sets
  // the count and, for the own team, asks the team information. An id not listed changes nothing.
  struct Case {
    const char* name;
    const char* action;
    const char* reply;
    int32_t team_id;
    std::vector<int32_t> counts;  // of teams 77, 78, 77; 1 each before
    std::vector<std::string> sent;
    std::vector<std::string> logged;
  } cases[] = {
      {"own team dropped", "notify_drop_team", "[77]", 77, {3, 1, 3}, war_result,
       Texts({u8"多人副本队伍解散", u8"多人副本战斗结束", u8"离开战场"})},
      {"listed team dropped", "notify_drop_team", "[77]", 0, {3, 1, 3}, {}, {}},
      {"team not listed dropped", "notify_drop_team", "[99]", 77, {1, 1, 1}, {}, {}},
      {"drop too short", "notify_drop_team", "[]", 77, {1, 1, 1}, {}, {}},
      {"own team's count", "notify_update_member_number", "[77,2]", 77, {2, 1, 2},
       {"get_player_team_info"}, {}},
      {"a listed team's count, no own team", "notify_update_member_number", "[77,2]", 0,
       {2, 1, 2}, {}, {}},
      {"another team's count", "notify_update_member_number", "[78,0]", 77, {1, 0, 1}, {}, {}},
      {"a team not listed", "notify_update_member_number", "[99,2]", 77, {1, 1, 1}, {}, {}},
      {"count too short", "notify_update_member_number", "[77]", 77, {1, 1, 1}, {}, {}},
  };
  for (const Case& c : cases) {
    // Two listed entries share id 77, so the cases show that every entry with the id changes, not
    // only the first.
    team().teams.assign(3, TeamDungeonEntry{});
    const int32_t ids[] = {77, 78, 77};
    for (size_t i = 0; i < 3; ++i) {
      team().teams[i].id = ids[i];
      team().teams[i].state = 1;
      team().teams[i].count = 1;
    }
    team().team_id = c.team_id;
    Dispatch(c.action, c.reply);
    std::vector<int32_t> counts;
    for (const TeamDungeonEntry& t : team().teams) counts.push_back(t.count);
    EXPECT_EQ(counts, c.counts) << c.name;
    EXPECT_EQ(TakeSent(), c.sent) << c.name;
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), c.logged) << c.name;
  }
}

TEST_F(MultipleMissionRepliesTest, NewTeamIsAppendedBehindItsKeyWithoutAPassForAnUnlistedSession) {
  team().teams.assign(2, TeamDungeonEntry{});
  team().teams[0] = {1, 1, 9, 2, "A"};
  team().teams[1] = {2, 1, 5, 2, "B"};
  // auto_multiple_mission is on, yet the notice sends no request.
  session_.settings.auto_multiple_mission = 1;

  // Nine elements: ignored.
  Dispatch("notify_new_team", "[90,5,\"N\",1,0,\"\",1,0,\"\"]");
  EXPECT_EQ(team().teams.size(), 2u);

  // The ten-element notice lands after B, whose key is also 5, leaving the keys 9, 5, 5.
  Dispatch("notify_new_team", TeamEntry(90, 5, 1, 1, "N"));
  EXPECT_EQ(Teams(team().teams),
            (std::vector<Team>{{1, 9, 2, 1}, {2, 5, 2, 1}, {90, 5, 1, 1}}));
  EXPECT_EQ(team().teams[2].name, "N");
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(MultipleMissionRepliesTest, OtherActionsAreDropped) {
  team().opened = 1;
  // Actions are matched exactly, case included, so these names change nothing even with three
  // groups that open would accept.
  for (const char* action : {"close_multiple_mission", "get_multiple_mission_team_list",
                             "kicked_out_member", "Notify", "OPEN_MULTIPLE_MISSION"})
    Dispatch(action, "[[],[],[]]");
  EXPECT_EQ(team().opened, 1);
  EXPECT_TRUE(TakeSent().empty());
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

}  // namespace
