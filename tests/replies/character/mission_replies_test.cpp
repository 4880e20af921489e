// Replies of the mission module: a town's missions, and the lines and the in-mission flag of
// one fight from the entry to the pick-up.
#include "replies/character/mission_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Drives the mission reply dispatcher with literal JSON replies and checks the log line, the
// in-mission flag, the section list and the follow-up requests each reply leaves. The fixture puts
// a two-entry mission table into the global game data. It installs a sink that records the awaited
// action of each request and clears its wait, so a routine a handler starts runs on at once. The
// destructor removes the sink and resets the game data; each table case sets the flag, dispatches,
// waits for the fibers and compares.
Json Reply(const std::string& text) {
  Json reply = ParseJson(text);
  EXPECT_TRUE(reply.IsArray()) << text;
  return reply;
}

class MissionRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  MissionRepliesTest() {
    session_.connection.account_key = "10001";
    session_.connection.host = "game.example";
    session_.connection.link_state = "online";
    // Mission 2001 has a text at index 7 and 2002 a number there; the entry cases expect that
    // element logged as it stands, and an id absent from the table, 9999, to log 0.
    g_game_data.missions =
        ParseJson(Gbk(u8R"({"2001":[30,0,0,0,0,0,0,"青石洞"],"2002":[30,0,0,0,0,0,0,815]})"));
    // Only the awaited action is kept, so sent_ reads as a list of action names such as
    // get_player_info.
    SetRequestSinkForTests([this](AccountSession& s, const Bytes& frame) {
      sent_.push_back(s.connection.awaited_action);
      (void)frame;
      s.connection.wait_countdown = 0;
      return true;
    });
  }
  // g_game_data is global, so it is reset here to keep this mission table out of other tests.
  ~MissionRepliesTest() override {
    SetRequestSinkForTests(nullptr);
    g_game_data = GameData();
  }

  SteppingWaitClock clock_{100};
  RecordingLogBox log_;
  AccountSession session_;
  std::vector<std::string> sent_;
};

TEST_F(MissionRepliesTest, FightRepliesLogTheirLinesAndKeepTheFlag) {
  // In the twelve-element fight reply the result code sits at index 9: 12 logs the win line, 13
  // (next case) the loss line.
  const char* fight_won = "[0,0,0,[],[],[],[],[],0,12,0,0]";
  // In the cases an entry code of 12 sets the flag to 1, 17 clears it and asks get_player_info,
  // and 13 clears it. A reply one element short logs nothing, and every pick-up reply, the empty
  // one too, ends with the flag at 0.
  struct Case {
    const char* action;
    const char* reply;
    int32_t in_mission_before;
    std::u8string logged;
    int32_t in_mission_after;
    std::vector<std::string> sent;
  } cases[] = {
      {"enter_mission", "[12,2001,0,0,0,0]", 0, u8"进入副本成功:青石洞", 1, {}},
      {"enter_mission", "[12,2002,0,0,0,0]", 0, u8"进入副本成功:815", 1, {}},
      {"enter_mission", "[12,9999,0,0,0,0]", 0, u8"进入副本成功:0", 1, {}},
      {"enter_mission", "[17,2001,0,0,0,0]", 1, u8"体力不支，无法进入副本", 0,
       {"get_player_info"}},
      {"enter_mission", "[13,2001,0,0,0,0]", 1, u8"进入副本失败", 0, {}},
      {"enter_mission", "[12,2001,0,0,0]", 0, u8"", 0, {}},
      {"fight_monster", fight_won, 1, u8"战斗胜利", 1, {}},
      {"fight_monster", "[0,0,0,[],[],[],[],[],0,13,0,0]", 1, u8"战斗失败", 1, {}},
      {"fight_monster", "[12,0,0]", 0, u8"战斗胜利", 0, {}},  // third from the end
      {"fight_monster", "[12,0]", 0, u8"", 0, {}},
      {"rank_mission", "[0,0,14,0,0,300,20,[],0]", 1, u8"通关完成,2星;经验+300;阅历+20;", 1, {}},
      {"rank_mission", "[0,0,16,0,0,300,20,[],0]", 1, u8"通关完成,0星;经验+300;阅历+20;", 1, {}},
      {"rank_mission", "[0,0,14,0,0,300,20,[]]", 1, u8"", 1, {}},
      {"open_box", "[4,1500,[],10]", 1, u8"元宝+5;铜钱+1500;祝福+10%;", 1, {}},
      {"open_box", "[3,1500,[],0]", 1, u8"元宝+3;铜钱+1500;", 1, {}},
      {"open_box", "[0,1500,[],0]", 1, u8"铜钱+1500;", 1, {}},
      {"open_box", "[0,1500,[]]", 1, u8"", 1, {}},
      {"pickup_award", "[18]", 1, u8"成功捡起！", 0, {}},
      {"pickup_award", "[19]", 1, u8"捡起失败！是否满包？", 0, {}},
      {"pickup_award", "[20]", 1, u8"捡起失败，重捡！", 0, {}},
      {"pickup_award", "[5]", 1, u8"捡起失败！", 0, {}},
      {"pickup_award", "[]", 1, u8"", 0, {}},
  };
  for (const Case& c : cases) {
    session_.activity.in_mission = c.in_mission_before;
    sent_.clear();
    DispatchMissionReply(session_, c.action, Reply(c.reply));
    // Through to the end of the routine the handler started in its fiber, while the session
    // still lives.
    ASSERT_TRUE(WaitForFibers());
    std::vector<std::string> expected;
    // An empty logged text stands for no line at all, so the expected list stays empty rather than
    // holding an empty string.
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    EXPECT_EQ(log_.TakeMessages(), expected) << c.action << " " << c.reply;
    EXPECT_EQ(session_.activity.in_mission, c.in_mission_after) << c.action << " " << c.reply;
    EXPECT_EQ(sent_, c.sent) << c.action << " " << c.reply;
  }
}

TEST_F(MissionRepliesTest, SectionsAreRebuiltEntryByEntry) {
  // Flattens each SectionEntry to its four numbers so a whole list compares in one check.
  const auto sections = [this] {
    std::vector<std::vector<int32_t>> rows;
    for (const SectionEntry& e : session_.activity.sections)
      rows.push_back({e.mission_id, e.status, e.value_3, e.value_4});
    return rows;
  };
  // The entries are the four-number arrays inside the reply's first element.
  DispatchMissionReply(session_, "get_sections", Reply("[[[1,1,2,3],[4,0,5,6],[7,1,8,9]]]"));
  EXPECT_EQ(sections(),
            (std::vector<std::vector<int32_t>>{{1, 1, 2, 3}, {4, 0, 5, 6}, {7, 1, 8, 9}}));
  // An entry of fewer than four fields keeps a zero record in its place.
  DispatchMissionReply(session_, "get_sections", Reply("[[[1,1,2,3],[4,0,5],[7,1,8,9]]]"));
  EXPECT_EQ(sections(),
            (std::vector<std::vector<int32_t>>{{1, 1, 2, 3}, {0, 0, 0, 0}, {7, 1, 8, 9}}));
  // Without a first element the reply leaves the three entries of the last rebuild in place.
  DispatchMissionReply(session_, "get_sections", Reply("[]"));
  EXPECT_EQ(sections().size(), 3u);
  // An empty first element gives an empty list.
  DispatchMissionReply(session_, "get_sections", Reply("[[]]"));
  EXPECT_TRUE(sections().empty());
  // A reply to random_item does not touch the section list, and none of these replies logs a line.
  DispatchMissionReply(session_, "random_item", Reply("[[[1,1,2,3]]]"));
  EXPECT_TRUE(sections().empty());
  EXPECT_TRUE(log_.TakeMessages().empty());
}

}  // namespace
