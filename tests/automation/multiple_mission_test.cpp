// The team dungeon's list routines: which team a join picks, what the pruning keeps, and what a
// join that cannot go out reports.
#include "automation/multiple_mission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Runs JoinFirstOpenTeam and PruneTeamList on an AccountSession whose team list SetTeams fills
// from rows of id, state and member count. The fixture records each outgoing request through
// SetRequestSinkForTests instead of a link. Each case checks the join's return, the
// joining_team_id it leaves, the frame it sent, and the ids the prune keeps.
struct Team {
  int32_t id;
  int32_t state;
  int32_t count;
};

class MultipleMissionListsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  MultipleMissionListsTest() {
    session_.connection.account_key = "10001";
    session_.connection.host = "game.example";
    session_.connection.link_state = "online";
    SetRequestSinkForTests([this](AccountSession& s, const Bytes& frame) {
      // Records the awaited action and the frame's bytes after the first six in hex, and zeroes
      // wait_countdown so the routine does not wait for an answer.
      sent_.push_back(s.connection.awaited_action + " " + ToHex(frame.substr(6)));
      s.connection.wait_countdown = 0;
      return true;
    });
  }
  ~MultipleMissionListsTest() override { SetRequestSinkForTests(nullptr); }

  void SetTeams(const std::vector<Team>& teams) {
    session_.activity.team.teams.clear();
    for (const Team& t : teams) {
      TeamDungeonEntry& e = session_.activity.team.teams.emplace_back();
      e.id = t.id;
      e.state = t.state;
      e.count = t.count;
      e.key = 500;  // never a team's id
    }
  }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (const TeamDungeonEntry& e : session_.activity.team.teams) ids.push_back(e.id);
    return ids;
  }

  SteppingWaitClock clock_{100};
  RecordingLogBox log_;
  AccountSession session_;
  std::vector<std::string> sent_;
};

TEST_F(MultipleMissionListsTest, JoinTakesTheFirstOpenTeamWithRoomAndPruneDropsTheRest) {
  struct Case {
    const char* name;
    std::vector<Team> teams;
    int32_t joined;     // JoinFirstOpenTeam's result
    int32_t join_id;    // the id sent and noted, 0 for none
    std::vector<int32_t> kept;
  } cases[] = {
      {"a full team ahead of one with two", {{71, 1, 3}, {77, 1, 2}}, 1, 77, {77}},
      {"closed and over-full teams are passed over", {{70, 0, 1}, {71, 1, 4}, {72, 1, 0}}, 1, 72,
       {71, 72}},
      {"none qualifies", {{70, 0, 1}, {71, 1, 3}, {72, 2, 1}}, 0, 0, {}},
      {"empty list", {}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SetTeams(c.teams);
    sent_.clear();
    session_.activity.team.joining_team_id = 0;
    EXPECT_EQ(JoinFirstOpenTeam(session_), c.joined) << c.name;
    EXPECT_EQ(session_.activity.team.joining_team_id, c.join_id) << c.name;
    std::vector<std::string> sent;
    // The id is sent as one hex byte after three zero bytes: 77 gives "00 00 00 4D" and 72 gives
    // "00 00 00 48".
    if (c.join_id) {
      char id[16];
      std::snprintf(id, sizeof(id), "%02X", c.join_id);
      sent.push_back("join_multiple_mission_team 00 00 00 " + std::string(id));
    }
    EXPECT_EQ(sent_, sent) << c.name;
    // The prune runs on the list the join leaves, so kept depends on both calls.
    PruneTeamList(session_);
    EXPECT_EQ(Ids(), c.kept) << c.name;
  }
}

TEST_F(MultipleMissionListsTest, JoinThatCannotGoOutReportsIt) {
  SetTeams({{77, 1, 1}});
  // With no host the join cannot go out: it returns -1 and the sink records nothing.
  session_.connection.host.clear();
  EXPECT_EQ(JoinFirstOpenTeam(session_), -1);
  EXPECT_TRUE(sent_.empty());
}

}  // namespace
