/*
 * Checks how quest entries become table rows for the accepted and receivable lists, and how the
 * two quest buttons ask the selected account's link for a list and hand it to the panel. The row
 * test feeds fixed entries against a small quest table placed in the global game data. The button
 * tests install a request sink that fills both of the session's quest lists and ends the wait,
 * plus panel refreshers that record what they were given. Each fixture resets the game data, sink,
 * refreshers and sessions on teardown so tests do not see each other's state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/quest_lists.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "core/game_data.h"
#include "core/panel_refresh.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Builds an entry with only the fields the row texts read; every other field keeps its default.
QuestEntry Quest(int32_t id, int32_t state, int32_t type, int32_t dialogue, const char* name) {
  QuestEntry q;
  q.quest_id = id;
  q.state = state;
  q.quest_type = type;
  q.is_dialogue = dialogue;
  q.name = name;
  return q;
}

using Texts = std::array<std::string, 7>;

class QuestListsTest : public ::testing::Test {
 protected:
  // Quest 102's values show a fractional experience cut to "25" and a negative coin count kept as
  // it is; 103's one-element entry and the ids 104 to 106, absent from the table, all read as 0
  // and 0.
  QuestListsTest() {
    // Elements 9 and 10 are the experience and the coins.
    g_game_data.quests = ParseJson(
        R"({"101":[0,0,0,0,0,0,0,0,0,1500,300],"102":[0,0,0,0,0,0,0,0,0,25.9,-4],"103":[1]})");
  }
  // Restores an empty game data so the quest table does not reach later tests.
  ~QuestListsTest() override { g_game_data = GameData(); }
};

TEST_F(QuestListsTest, RowsShowEveryColumn) {
  const std::vector<QuestEntry> quests = {
      Quest(101, 0, 1, 1, "a"), Quest(102, 1, 2, 0, "b"), Quest(103, 2, 3, 0, "c"),
      Quest(104, -1, 4, 0, "d"), Quest(105, 3, 5, 0, "e"), Quest(106, 1, 0, 0, "f"),
  };
  const struct {
    QuestListKind kind;
    std::vector<Texts> rows;
  } cases[] = {
      {QuestListKind::kAccepted,
       {{"1", "a", Gbk(u8"主线"), Gbk(u8"是"), "1500", "300", Gbk(u8"可接")},
        {"2", "b", Gbk(u8"支线"), Gbk(u8"否"), "25", "-4", Gbk(u8"未完")},
        {"3", "c", Gbk(u8"日常"), Gbk(u8"否"), "0", "0", Gbk(u8"完成")},
        {"4", "d", Gbk(u8"精英"), Gbk(u8"否"), "0", "0", Gbk(u8"限制")},
        {"5", "e", "--", Gbk(u8"否"), "0", "0", ""},
        {"6", "f", "--", Gbk(u8"否"), "0", "0", Gbk(u8"未完")}}},
      {QuestListKind::kReceivable,
       {{"1", "a", Gbk(u8"主线"), Gbk(u8"是"), "1500", "300", Gbk(u8"可接")},
        {"2", "b", Gbk(u8"支线"), Gbk(u8"否"), "25", "-4", Gbk(u8"已接")},
        {"3", "c", Gbk(u8"日常"), Gbk(u8"否"), "0", "0", Gbk(u8"完成")},
        {"4", "d", Gbk(u8"精英"), Gbk(u8"否"), "0", "0", Gbk(u8"限制")},
        {"5", "e", "--", Gbk(u8"否"), "0", "0", ""},
        {"6", "f", "--", Gbk(u8"否"), "0", "0", Gbk(u8"已接")}}},
  };
  // The first column numbers the rows from 1 rather than showing the quest id; types 0 and 5 show
  // "--", only is_dialogue 1 shows the yes text, and state 3 shows nothing. Only state 1 reads
  // differently between the two kinds.
  for (const auto& c : cases) {
    const std::vector<QuestListRow> rows = QuestListRows(quests, c.kind);
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      // Rows keep the input order, each carrying its own entry's quest id.
      EXPECT_EQ(rows[i].quest_id, quests[i].quest_id);
      EXPECT_EQ(rows[i].texts, c.rows[i]) << "row " << i + 1;
    }
  }
  // An empty input gives no rows.
  EXPECT_TRUE(QuestListRows({}, QuestListKind::kAccepted).empty());
}

// A listed, selected account whose requests go to a sink that answers them at once with the
// lists set below.
class QuestButtonsTest : public QuestListsTest {
 protected:
  // One online session in town 7, selected as account 1, the only valid selection these tests
  // have.
  QuestButtonsTest() : clock_(50) {
    LoadProtocolTables();
    AccountSession s;
    s.connection.account_key = "10001";
    s.connection.host = "127.0.0.1";
    s.connection.link_state = "online";
    s.connection.player_id = "1";
    s.player.current_town = 7;
    AddSession(s);
    g_selected_account = 1;
    // Each frame is recorded as hex; the sink then fills both quest lists and zeroes
    // wait_countdown, which stands for the reply arriving at once.
    SetRequestSinkForTests([this](AccountSession& session, const Bytes& frame) {
      sent_.push_back(ToHex(frame));
      // Marks the session removed while its request is out, for the removal test.
      if (remove_on_send_) session.removed = true;
      session.available_quests = {Quest(201, 0, 2, 0, "new")};
      session.quests = {Quest(301, 1, 1, 0, "mine"), Quest(302, 2, 1, 0, "done")};
      session.connection.wait_countdown = 0;
      return true;
    });
    // Each refresher records which list it was asked to show and how long it was, so a test sees
    // both that the panel ran and that it ran after the sink filled the list.
    g_panel_refreshers.receivable_quest_list = [this](AccountSession& session) {
      shown_.push_back("receivable " + std::to_string(session.available_quests.size()));
    };
    g_panel_refreshers.accepted_quest_list = [this](AccountSession& session) {
      shown_.push_back("accepted " + std::to_string(session.quests.size()));
    };
  }
  // The sink and refreshers are cleared before the sessions are released, so no callback capturing
  // this fixture outlives it.
  ~QuestButtonsTest() override {
    SetRequestSinkForTests(nullptr);
    g_panel_refreshers = PanelRefreshers();
    ReleaseAllSessions();
  }

  SteppingWaitClock clock_;
  RecordingLogBox log_;
  bool remove_on_send_ = false;
  std::vector<std::string> sent_;
  std::vector<std::string> shown_;
};

TEST_F(QuestButtonsTest, EachButtonAsksForItsListThenShowsIt) {
  const struct {
    const char* name;
    void (*click)();
    const char* frame;
    const char* shown;
  } cases[] = {
      {"receivable, in the player's town", ShowReceivableQuests, "00 00 00 06 03 08 00 00 00 07",
       "receivable 1"},
      {"accepted", ShowAcceptedQuests, "00 00 00 02 03 06", "accepted 2"},
  };
  // Each button must send exactly one frame and then show its list once: 1 receivable and 2
  // accepted entries, the counts the sink fills in.
  for (const auto& c : cases) {
    sent_.clear();
    shown_.clear();
    c.click();
    EXPECT_EQ(sent_, std::vector<std::string>{c.frame}) << c.name;
    EXPECT_EQ(shown_, std::vector<std::string>{c.shown}) << c.name;
  }
}

TEST_F(QuestButtonsTest, NothingWithoutAValidSelection) {
  // With one listed session, 0, a number past the count and a negative number are all turned down
  // before any request goes out.
  for (int32_t selected : {0, 2, -1}) {
    g_selected_account = selected;
    ShowReceivableQuests();
    ShowAcceptedQuests();
    EXPECT_TRUE(sent_.empty()) << selected;
    EXPECT_TRUE(shown_.empty()) << selected;
  }
}

TEST_F(QuestButtonsTest, ASessionRemovedDuringTheRequestIsNotShown) {
  remove_on_send_ = true;
  // The session is marked removed inside the send, so the request goes out but its answer is not
  // shown.
  ShowAcceptedQuests();
  EXPECT_EQ(sent_.size(), 1u);
  EXPECT_TRUE(shown_.empty());
  // A session whose removal is under way gets no request at all.
  sent_.clear();
  ShowReceivableQuests();
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
