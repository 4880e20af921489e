/*
 * Tests the account manager's logic without its window: how a server item becomes a stored name
 * and number, the checks and add/modify modes of CommitAccountPanel, how DeleteAccountRecord moves
 * or clears the edited record, and how saving behaves around an unreadable file, a line that is no
 * account and a full disk. The tests share the globals g_account_records, g_unread_account_lines
 * and g_edited_account, which the fixture empties before and after each test, and an Account.txt
 * in a scoped run directory. Results are checked both in memory and by reading the file back
 * through LoadAccountFile.
 */
#include "login/account_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "tests/support/full_folder.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/unreadable_file.h"

namespace {

// SetUp and TearDown both reset the globals, so a failing test leaves nothing behind for the next
// one.
class AccountManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_account_records.clear();
    g_unread_account_lines.clear();
    g_edited_account = 0;
  }
  void TearDown() override {
    g_account_records.clear();
    g_unread_account_lines.clear();
    g_edited_account = 0;
  }
  // A panel that passes every check: a QQ空间 account on server 1 with password "pw". Each test
  // spoils or renames only what it needs.
  AccountPanelInput Panel(std::string account) {
    AccountPanelInput in;
    in.operator_chosen = true;
    in.operator_name = Gbk(u8"QQ空间");
    in.server_chosen = true;
    in.server_text = Gbk(u8"双线1区");
    in.server_id = 1;
    in.account = std::move(account);
    in.password = "pw";
    return in;
  }
  std::vector<std::string> Accounts() {
    std::vector<std::string> out;
    for (const AccountRecord& r : g_account_records) out.push_back(r.account);
    return out;
  }
  ScopedRunDirectory run_dir_;
  RecordingMessageBoxes boxes_;
};

TEST_F(AccountManagerTest, ServerNameAndNumber) {
  struct Case {
    std::string item;
    int32_t id;
    std::string name;
    int32_t number;
  };
  // "(New)" is dropped wherever it stands. The number is taken from the digits before 区, and the
  // id is used when there are none or they are 0. For example, "电信-25区(New)" with id 325 gives
  // "电信-25区" and 25, not 325. "网通-0区" keeps its id, 41.
  const Case cases[] = {
      {Gbk(u8"双线1区"), 1, Gbk(u8"双线1区"), 1},
      {Gbk(u8"电信-25区(New)"), 325, Gbk(u8"电信-25区"), 25},
      {Gbk(u8"(New)电信-(New)7区"), 9, Gbk(u8"电信-7区"), 7},
      {Gbk(u8"电信-新区"), 40, Gbk(u8"电信-新区"), 40},
      {Gbk(u8"网通-0区"), 41, Gbk(u8"网通-0区"), 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = StoredServerName(c.item);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(ServerNumberOf(name, c.id), c.number);
  }
}

TEST_F(AccountManagerTest, CommitChecksThePanelInOrder) {
  struct Case {
    const char* name;
    void (*spoil)(AccountPanelInput&);
    std::string message;
  };
  // Each spoil also empties a field that is checked later, so the expected message proves the
  // earlier check runs first. For example, "no operator" also clears the account, yet it must
  // report the operator.
  const Case cases[] = {
      {"no operator",
       [](AccountPanelInput& in) {
         in.operator_chosen = false;
         in.account.clear();
       },
       Gbk(u8"请选择运营商")},
      {"no server",
       [](AccountPanelInput& in) {
         in.server_chosen = false;
         in.password.clear();
       },
       Gbk(u8"请选择服务器")},
      {"no account",
       [](AccountPanelInput& in) {
         in.account.clear();
         in.password.clear();
       },
       Gbk(u8"请填写帐号！")},
      {"no password", [](AccountPanelInput& in) { in.password.clear(); }, Gbk(u8"请填写密码！")},
      {"comma in account", [](AccountPanelInput& in) { in.account = "a,b"; },
       Gbk(u8"帐号不能含有逗号或换行！")},
      {"line break in account", [](AccountPanelInput& in) { in.account = "a\nb"; },
       Gbk(u8"帐号不能含有逗号或换行！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountPanelInput in = Panel("10001");
    c.spoil(in);
    const CommitOutcome out = CommitAccountPanel(in, false);
    EXPECT_EQ(out.message, c.message);
    EXPECT_FALSE(out.committed);
    // A refused commit must add nothing to the records.
    EXPECT_TRUE(g_account_records.empty());
  }
  // A comma in the password is fine: the password is stored scrambled.
  AccountPanelInput in = Panel("10001");
  in.password = "a,b";
  EXPECT_TRUE(CommitAccountPanel(in, false).committed);
}

TEST_F(AccountManagerTest, AddModifyDeleteKeepTheEditedRecord) {
  for (const char* account : {"a", "b", "c", "d"}) {
    const CommitOutcome out = CommitAccountPanel(Panel(account), false);
    EXPECT_EQ(out.message, Gbk(u8"添加完成"));
  }
  ASSERT_EQ(g_account_records.size(), 4u);
  EXPECT_EQ(g_account_records[0].server_number, 1);

  // Modifying "c" while "a" is deleted: the edit still lands on "c".
  g_edited_account = 3;
  ASSERT_EQ(DeleteAccountRecord(1), 1);
  EXPECT_EQ(g_edited_account, 2);
  CommitOutcome out = CommitAccountPanel(Panel("c2"), true);
  EXPECT_EQ(out.message, Gbk(u8"修改完成"));
  // out.index uses the same 1-based count: in b, c2, d the edited record is 2.
  EXPECT_EQ(out.index, 2);
  EXPECT_EQ(Accounts(), (std::vector<std::string>{"b", "c2", "d"}));

  // A delete after the edited record changes nothing of it.
  ASSERT_EQ(DeleteAccountRecord(3), 1);
  EXPECT_EQ(g_edited_account, 2);

  // Deleting the edited record clears it; the commit then changes nothing.
  ASSERT_EQ(DeleteAccountRecord(2), 1);
  EXPECT_EQ(g_edited_account, 0);
  out = CommitAccountPanel(Panel("x"), true);
  EXPECT_FALSE(out.committed);
  EXPECT_EQ(out.message, Gbk(u8"要修改的帐号已不存在！"));
  EXPECT_EQ(Accounts(), (std::vector<std::string>{"b"}));

  // After these deletes one record is left, so indexes 0 and 2 are out of range and
  // DeleteAccountRecord returns 0.
  EXPECT_EQ(DeleteAccountRecord(0), 0);
  EXPECT_EQ(DeleteAccountRecord(2), 0);

  // Every change was saved.
  ASSERT_EQ(LoadAccountFile(), 1);
  EXPECT_EQ(Accounts(), (std::vector<std::string>{"b"}));
  // Commits at this level return their messages in the outcome and show no box.
  EXPECT_TRUE(boxes_.shown.empty());
}

// The manager holds no accounts of an Account.txt it could not read; it commits nothing until a
// load has read the file, so the accounts in it survive.
TEST_F(AccountManagerTest, NothingIsCommittedOverAnUnreadableFile) {
  ASSERT_TRUE(CommitAccountPanel(Panel("kept"), false).committed);
  const std::optional<std::string> before = ReadFileBytes(RunDirPath({"Account.txt"}));
  {
    ScopedUnreadableFile unreadable(RunDirPath({"Account.txt"}));
    ASSERT_TRUE(unreadable.Unreadable());
    // A failed load returns 0 and leaves the records empty. The commit below must refuse, or its
    // save would overwrite the accounts the file still holds.
    EXPECT_EQ(LoadAccountFile(), 0);
    const CommitOutcome out = CommitAccountPanel(Panel("new"), false);
    EXPECT_FALSE(out.committed);
    EXPECT_EQ(out.message, kAccountFileUnreadableText);
    EXPECT_TRUE(g_account_records.empty());
  }
  // The file keeps its bytes, and once it is readable again it loads and takes commits as usual.
  EXPECT_EQ(ReadFileBytes(RunDirPath({"Account.txt"})), before);
  ASSERT_EQ(LoadAccountFile(), 1);
  EXPECT_EQ(Accounts(), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(CommitAccountPanel(Panel("new"), false).message, Gbk(u8"添加完成"));
  EXPECT_EQ(Accounts(), (std::vector<std::string>{"kept", "new"}));
}

// A line of Account.txt that is no account outlives the adds, changes and deletes around it,
// behind the account it followed.
TEST_F(AccountManagerTest, AnUnreadLineSurvivesEveryCommit) {
  // Five fields and no password, so it does not load as an account. It is kept as an unread line
  // after "a".
  const std::string bad = Gbk(u8"QQ空间,双线1区,1,1,手改的一行");
  ASSERT_TRUE(WriteFileAtomically(RunDirPath({"Account.txt"}),
                                  "QQ,S,1,1,a,oIvI\r\n" + bad + "\r\nQQ,S,1,1,b,oIvI\r\n",
                                  FileAccess::kOwnerOnly));
  ASSERT_EQ(LoadAccountFile(), 1);
  ASSERT_EQ(Accounts(), (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(CommitAccountPanel(Panel("c"), false).committed);
  g_edited_account = 2;
  // 2 is "b" in a, b, c.
  ASSERT_TRUE(CommitAccountPanel(Panel("b2"), true).committed);
  ASSERT_EQ(DeleteAccountRecord(1), 1);

  const std::string saved = ReadFileBytes(RunDirPath({"Account.txt"})).value_or("");
  // Once "a" is deleted, the unread line that followed it is first in the file.
  EXPECT_EQ(saved.substr(0, bad.size() + 2), bad + "\r\n");
  ASSERT_EQ(LoadAccountFile(), 1);
  EXPECT_EQ(Accounts(), (std::vector<std::string>{"b2", "c"}));
}

// On a full disk every change fails to save: only the save's own box is shown, and the accounts
// stay as the file holds them, so nothing offered afterwards is missing from the file.
TEST_F(AccountManagerTest, AChangeThatFailsToSaveIsUndone) {
  // ScopedFullFolder mounts a tmpfs over the run directory. Where that is impossible, the test is
  // skipped.
  ScopedFullFolder full(run_dir_.path());
  if (!full.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  // The note after the sixth field and the broken line must also come through the failed saves
  // unchanged.
  const std::string file = "QQ,S,1,1,a,oIvI,note\r\nQQ,S,1,1,broken\r\nQQ,S,1,1,b,oIvI\r\n";
  ASSERT_TRUE(WriteFileAtomically(RunDirPath({"Account.txt"}), file, FileAccess::kOwnerOnly));
  ASSERT_EQ(LoadAccountFile(), 1);
  ASSERT_TRUE(full.Fill());

  const struct {
    const char* name;
    std::function<bool()> change;  // whether it claims to have changed anything
  } changes[] = {
      {"add",
       [this] {
         const CommitOutcome out = CommitAccountPanel(Panel("c"), false);
         // A failed save may report itself only through the message box, so the outcome must
         // neither be committed nor carry a message.
         return out.committed || !out.message.empty();
       }},
      {"modify",
       [this] {
         const CommitOutcome out = CommitAccountPanel(Panel("b2"), true);
         return out.committed || !out.message.empty();
       }},
      {"delete the first", [] { return DeleteAccountRecord(1) != 0; }},
      {"delete the edited", [] { return DeleteAccountRecord(2) != 0; }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    // Each change starts on record 2, so "delete the edited" also checks that a failed delete
    // leaves g_edited_account as it was.
    g_edited_account = 2;
    boxes_.shown.clear();
    EXPECT_FALSE(c.change());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, Gbk(u8"帐号文件保存失败，请检查程序目录是否可写！"));
    EXPECT_EQ(ReadFileBytes(RunDirPath({"Account.txt"})), file);
    EXPECT_EQ(Accounts(), (std::vector<std::string>{"a", "b"}));
    // The modify of record 2 must not remain in memory after its save fails.
    EXPECT_EQ(g_account_records[1].password, "pw");
    EXPECT_EQ(g_edited_account, 2);
  }

  // With room again, the first save writes what the file held and the one change.
  full.Free();
  ASSERT_TRUE(CommitAccountPanel(Panel("c"), false).committed);
  const std::optional<std::string> saved = ReadFileBytes(RunDirPath({"Account.txt"}));
  ASSERT_TRUE(saved);
  // The first successful save keeps everything the file held, the note and the broken line
  // included, ahead of the new account.
  EXPECT_EQ(saved->substr(0, file.size()), file);
  ASSERT_EQ(LoadAccountFile(), 1);
  EXPECT_EQ(Accounts(), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
