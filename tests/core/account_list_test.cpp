/*
 * Exercises the global account list: the stored sessions in g_sessions, the row model from
 * AccountListRows, g_selected_account and the current row, as AddSession, RemoveAccount,
 * ReleaseAllSessions and the lookup helpers change them, plus how SessionRef sees a session that
 * gets removed. The fixture empties the list before and after each test and clears the quitting
 * flag, so no test sees sessions or a quit left by another. Tests that need a removal to happen
 * while something waits queue it with a zero-delay QTimer, so it fires from inside the wait.
 * Positions passed to the list functions are 1-based, while the model's SetCurrentRow and At are
 * 0-based.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "core/account_list.h"
#include "core/account_list_model.h"
#include "core/session_ref.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Builds a login as AddSession receives it, with only the key, a host and a port set, so tests can
// tell which connection fields a later AddSession copies in.
AccountSession LoginSession(const std::string& key) {
  AccountSession s;
  s.connection.account_key = key;
  s.connection.host = "game.example";
  s.connection.port = 8000;
  return s;
}

class AccountListTest : public ::testing::Test {
 protected:
  // g_sessions and the row model outlive each test, so both ends empty them; the destructor also
  // clears the quitting flag that SessionRefOfAnUnlistedSession turns on.
  AccountListTest() : clock_(100) { ReleaseAllSessions(); }
  ~AccountListTest() override {
    ReleaseAllSessions();
    SetQuitting(false);
  }

  // Adds one login per key in order, so the keys take 1-based positions 1, 2, 3 and so on.
  void AddAccounts(std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
      AccountSession s = LoginSession(key);
      AddSession(s);
    }
  }
  // Keys of the stored sessions in list order; tests compare them with RowKeys to check the
  // sessions and the model stay in step.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& s : g_sessions) keys.push_back(s->connection.account_key);
    return keys;
  }
  // Keys as the model shows them, read through its 0-based At.
  std::vector<std::string> RowKeys() const {
    std::vector<std::string> keys;
    const AccountListModel& rows = AccountListRows();
    for (int i = 0; i < rows.Count(); ++i) keys.push_back(rows.At(i).key);
    return keys;
  }

  // Read before and after a long wait to show the wait ended well before its limit.
  SteppingWaitClock clock_;
};

// A first login returns position 1, gets the paused state text and the time column "180", and
// becomes the current row; the model also names its three column headers.
TEST_F(AccountListTest, FirstLoginAddsAPausedRowAndSelectsIt) {
  AccountSession login = LoginSession("10001");
  EXPECT_EQ(AddSession(login), 1);
  EXPECT_EQ(g_sessions.size(), 1u);
  EXPECT_EQ(RowKeys(), std::vector<std::string>{"10001"});
  EXPECT_EQ(RowState(1), Gbk(u8"暂停运行"));
  EXPECT_EQ(RowTime(1), "180");
  EXPECT_EQ(CurrentAccountRow(), 1);
  EXPECT_EQ(AccountListRows().headerData(0, Qt::Horizontal).toString(), QStringLiteral(u"游戏ID"));
  EXPECT_EQ(AccountListRows().headerData(1, Qt::Horizontal).toString(), QStringLiteral(u"状态"));
  EXPECT_EQ(AccountListRows().headerData(2, Qt::Horizontal).toString(), QStringLiteral(u"时间"));
}

// AddSession keeps a fresh record: the role and escort the login carried are dropped, and the
// counters and flags start at the values checked below rather than at zero.
TEST_F(AccountListTest, NewSessionStartsEmptyWithItsStartingValues) {
  AccountSession login = LoginSession("10001");
  login.roles.emplace_back();
  login.activity.escorts.emplace_back();
  AddSession(login);
  const AccountSession& s = *g_sessions[0];
  // One entry per list of the stored session; the index in the failure message tells which list
  // was not empty.
  const size_t list_sizes[] = {
      s.roles.size(), s.pack_items.size(), s.equipment.size(), s.research.size(),
      s.arena_opponents.size(), s.farmlands.size(), s.friends.size(), s.quests.size(),
      s.available_quests.size(), s.partners.size(), s.activity.sections.size(),
      s.activity.hero_missions.size(), s.activity.lucky_shop_goods.size(),
      s.activity.flower_ranking.size(), s.activity.temp_fates.size(),
      s.activity.team.teams.size(), s.activity.team.missions.size(),
      s.activity.escorts.size(), s.activity.facture_reel.materials.size()};
  for (size_t i = 0; i < std::size(list_sizes); ++i) EXPECT_EQ(list_sizes[i], 0u) << "list " << i;
  EXPECT_EQ(s.counters.arena_challenges_left, 15);
  EXPECT_EQ(s.counters.intercepts_left, 4);
  EXPECT_EQ(s.flags.zone_gift_available, 1);
  EXPECT_EQ(s.flags.yellow_gift_available, 1);
  EXPECT_EQ(s.activity.treasure_hunt.tries_left, 10);
  EXPECT_EQ(s.counters.escorts_left, 0);
  EXPECT_TRUE(s.player.nickname.empty());
  EXPECT_TRUE(s.connection.player_id.empty());
  EXPECT_EQ(s.settings.auto_reconnect, 0);
  EXPECT_FALSE(s.removed);
}

// Pins down what ResetSessionLists touches: quests are emptied, while the facture-reel materials,
// tower layer, countdowns, settings, coins and host keep their values.
TEST_F(AccountListTest, ResetSessionListsLeavesTheRestAlone) {
  AccountSession s;
  s.quests.emplace_back();
  s.activity.facture_reel.materials.emplace_back();
  s.tower.layer = 9;
  s.countdowns[CountdownSlot::arena] = 30;
  s.settings.auto_arena = 1;
  // 1 << 40 is 1099511627776, above the 32-bit range, so a narrowing of the field would show.
  s.player.coins = int64_t{1} << 40;
  s.connection.host = "h";
  ResetSessionLists(s);
  EXPECT_TRUE(s.quests.empty());
  EXPECT_EQ(s.activity.facture_reel.materials.size(), 1u);
  EXPECT_EQ(s.tower.layer, 9);
  EXPECT_EQ(s.countdowns[CountdownSlot::arena], 30);
  EXPECT_EQ(s.settings.auto_arena, 1);
  EXPECT_EQ(s.player.coins, int64_t{1} << 40);
  EXPECT_EQ(s.connection.host, "h");
}

// Changes made on either side after AddSession must not appear on the other, so the list holds its
// own copy rather than the login itself.
TEST_F(AccountListTest, StoredCopySharesNothingWithTheLoginsOwn) {
  AccountSession login = LoginSession("10001");
  AddSession(login);
  g_sessions[0]->quests.emplace_back();
  g_sessions[0]->player.nickname = "stored";
  login.roles.emplace_back();
  EXPECT_TRUE(login.quests.empty());
  EXPECT_TRUE(login.player.nickname.empty());
  EXPECT_TRUE(g_sessions[0]->roles.empty());
}

// A login whose key is listed returns the existing position (2 here), keeps the stored game state,
// settings, nickname and row state, and takes only the connection and account fields of the new
// login.
TEST_F(AccountListTest, ListedKeyKeepsItsSessionButTakesTheFreshLinkData) {
  AddAccounts({"10001", "10002"});
  AccountSession& listed = *g_sessions[1];
  listed.quests.emplace_back();
  listed.settings.auto_arena = 1;
  listed.player.nickname = Gbk(u8"仙人");
  SetRowState(2, kRunStateRunning);

  AccountSession again = LoginSession("10002");
  again.connection.host = "new.host";
  again.connection.port = 9001;
  again.connection.login_params[3] = "fresh";
  again.connection.cookies = "c=new";
  again.connection.game_url = "http://new/game";
  again.connection.base_url = "http://new/";
  again.account.game_server_id = "s99";
  again.account.platform = "vaz";
  // Row 0 here is the first row; after the re-login CurrentAccountRow reports it as 1, since no
  // row is added and the current row stays put.
  AccountListRows().SetCurrentRow(0);

  EXPECT_EQ(AddSession(again), 2);
  EXPECT_EQ(g_sessions.size(), 2u);
  EXPECT_EQ(RowKeys(), (std::vector<std::string>{"10001", "10002"}));
  EXPECT_EQ(CurrentAccountRow(), 1);  // no new row to select
  EXPECT_EQ(RowState(2), Gbk(u8"正常运行"));
  EXPECT_EQ(listed.quests.size(), 1u);
  EXPECT_EQ(listed.settings.auto_arena, 1);
  EXPECT_EQ(listed.player.nickname, Gbk(u8"仙人"));
  EXPECT_EQ(listed.connection.host, "new.host");
  EXPECT_EQ(listed.connection.port, 9001);
  EXPECT_EQ(listed.connection.login_params[3], "fresh");
  EXPECT_EQ(listed.connection.cookies, "c=new");
  EXPECT_EQ(listed.connection.game_url, "http://new/game");
  EXPECT_EQ(listed.connection.base_url, "http://new/");
  EXPECT_EQ(listed.account.game_server_id, "s99");
  EXPECT_EQ(listed.account.platform, "vaz");
}

// Each case gives the selection, the 1-based current row and the row to remove; e.g. removing B
// (2) while C (3) is selected and current moves both to 2, since C now stands there, and removing
// the selected last row leaves 0 for both.
TEST_F(AccountListTest, RemovalMovesSelectionAndCurrentRow) {
  struct Case {
    const char* name;
    int32_t selected;
    int32_t current_row;  // 1-based, 0 none
    int32_t remove;
    int32_t selected_after;
    int32_t current_after;
    std::vector<std::string> keys_after;
  } cases[] = {
      {"middle one, the last selected", 3, 3, 2, 2, 2, {"A", "C"}},
      {"the selected last one", 3, 3, 3, 0, 0, {"A", "B"}},
      {"the selected first one", 1, 1, 1, 1, 1, {"B", "C"}},
      {"after the selected one", 1, 1, 3, 1, 0, {"A", "B"}},
      {"index 0 does nothing", 2, 2, 0, 2, 2, {"A", "B", "C"}},
      {"past the end does nothing", 2, 2, 4, 2, 2, {"A", "B", "C"}},
  };
  // Each case starts from a fresh A, B, C list; current_row 0 passes -1 to SetCurrentRow, which
  // leaves no current row.
  for (const Case& c : cases) {
    ReleaseAllSessions();
    AddAccounts({"A", "B", "C"});
    g_selected_account = c.selected;
    AccountListRows().SetCurrentRow(c.current_row - 1);
    RemoveAccount(c.remove);
    EXPECT_EQ(Keys(), c.keys_after) << c.name;
    EXPECT_EQ(RowKeys(), c.keys_after) << c.name;
    EXPECT_EQ(g_selected_account, c.selected_after) << c.name;
    EXPECT_EQ(CurrentAccountRow(), c.current_after) << c.name;
  }
}

// Valid positions run 1 to the count (1 to 3 here); SessionAt gives null outside them;
// FindSessionByName matches keys exactly, returns a 1-based position or 0, and passes over a
// session flagged removed.
TEST_F(AccountListTest, Lookups) {
  AddAccounts({"A", "B", "C"});
  EXPECT_EQ(IsValidAccountIndex(0), 0);
  EXPECT_EQ(IsValidAccountIndex(1), 1);
  EXPECT_EQ(IsValidAccountIndex(3), 1);
  EXPECT_EQ(IsValidAccountIndex(4), 0);
  EXPECT_EQ(SessionAt(4), nullptr);
  EXPECT_EQ(SessionAt(2), g_sessions[1].get());
  EXPECT_EQ(FindSessionByName("B"), 2);
  EXPECT_EQ(FindSessionByName("b"), 0);  // case counts
  EXPECT_EQ(FindSessionByName(""), 0);
  g_sessions[0]->removed = true;  // a removal under way
  EXPECT_EQ(FindSessionByName("A"), 0);
}

// Only the running state text counts as running; the other states and an empty text give 0, and so
// do positions 0 and 2 with a single running row.
TEST_F(AccountListTest, IsAccountRunningForEveryState) {
  AddAccounts({"A"});
  struct Case {
    const char* state;
    int32_t running;
  } cases[] = {{kRunStateRunning, 1},     {kRunStatePaused, 0}, {kRunStateStopped, 0},
               {kRunStateDisconnected, 0}, {kRunStateHosted, 0}, {"", 0}};
  for (const Case& c : cases) {
    SetRowState(1, c.state);
    EXPECT_EQ(IsAccountRunning(1), c.running) << c.state;
  }
  SetRowState(1, kRunStateRunning);
  EXPECT_EQ(IsAccountRunning(0), 0);
  EXPECT_EQ(IsAccountRunning(2), 0);
}

// A routine waits on session B; a handler run inside that wait removes B.
TEST_F(AccountListTest, RemovalEndsAWaitOnThatSession) {
  AddAccounts({"A", "B", "C"});
  SessionRef ref(*g_sessions[1]);
  SessionRef other(*g_sessions[2]);
  bool removed_before_its_wait = false;
  // This fires inside ref.WaitUntil; it queues the check and then calls RemoveAccount(2), whose
  // own wait runs the check, so the check sees B already gone and C not.
  QTimer::singleShot(0, [&] {
    // Inside RemoveAccount's own one-second wait the session is already marked.
    QTimer::singleShot(0, [&] { removed_before_its_wait = ref.Gone() && !other.Gone(); });
    RemoveAccount(2);
  });
  const int64_t start = clock_.now();
  // The predicate never holds, so only the removal can end the wait before its 600000 limit, and
  // WaitUntil reports false.
  EXPECT_FALSE(ref.WaitUntil([] { return false; }, 600000));
  EXPECT_LT(clock_.now() - start, 600000);
  EXPECT_TRUE(removed_before_its_wait);
  EXPECT_TRUE(ref.Gone());
  EXPECT_EQ(ref->connection.account_key, "B");  // still safe to read
  EXPECT_EQ(Keys(), (std::vector<std::string>{"A", "C"}));
  EXPECT_FALSE(other.Gone());
  // A wait on a session already gone returns false.
  EXPECT_FALSE(ref.Wait(100));
}

// The handler runs inside the wait of the first RemoveAccount(1): the selection still reads 3, a
// second removal of A finds one under way, C is removed, and a new login with key A is appended as
// a row of its own.
TEST_F(AccountListTest, RemovalsDuringTheRemovalWait) {
  AddAccounts({"A", "B", "C"});
  g_selected_account = 3;
  int32_t selected_during_wait = -1;
  QTimer::singleShot(0, [&] {
    selected_during_wait = g_selected_account;
    RemoveAccount(1);  // removed twice: the second call finds its removal under way
    RemoveAccount(3);  // another one goes while the first still waits
    AccountSession again = LoginSession("A");
    AddSession(again);  // a new login of the key being removed gets a row of its own
  });
  RemoveAccount(1);
  EXPECT_EQ(selected_during_wait, 3);  // still naming C while A is listed
  // The old A and C are gone and the new A follows B.
  EXPECT_EQ(Keys(), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(RowKeys(), Keys());
  EXPECT_EQ(g_selected_account, 0);  // C is gone and no session stands at its place
}

// A session outside the list is not gone and its wait returns true; a quit ends a long wait with
// false and marks the reference gone; a default SessionRef reports gone from the start.
TEST_F(AccountListTest, SessionRefOfAnUnlistedSession) {
  AccountSession own = LoginSession("own");
  SessionRef ref(own);
  EXPECT_FALSE(ref.Gone());
  EXPECT_TRUE(ref.Wait(300));
  EXPECT_TRUE(SessionRef().Gone());
  QTimer::singleShot(0, [] { SetQuitting(true); });
  EXPECT_FALSE(ref.Wait(600000));
  EXPECT_TRUE(ref.Gone());
}

// ReleaseAllSessions empties the sessions and the rows and marks each released session, so a
// reference held elsewhere reports it gone.
TEST_F(AccountListTest, ReleaseAllMarksEverySessionRemoved) {
  AddAccounts({"A", "B"});
  SessionRef ref(*g_sessions[0]);
  ReleaseAllSessions();
  EXPECT_TRUE(g_sessions.empty());
  EXPECT_EQ(AccountListRows().Count(), 0);
  EXPECT_TRUE(ref.Gone());
}

}  // namespace
