// Characters GBK lacks, typed into the account manager: they reach Account.txt in their GB18030
// form and come back after a restart.
#include <gtest/gtest.h>

#include "login/account_file.h"
#include "login/account_manager.h"
#include "login/server_list.h"
#include "platform/file_io.h"
#include "tests/login/account_manager_window_driver.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

class AccountManagerRareTextTest : public ::testing::Test {
 protected:
  AccountManagerRareTextTest() {
    g_account_records.clear();
    g_edited_account = 0;
    EXPECT_TRUE(WriteFileAtomically(
        ServerFilePath(), Gbk(u8"[Web]\r\nName=QQ空间|QQ校友|要玩网|37wan|\r\n[Server]\r\n"
                              u8"要玩网=要玩12服[12]|\r\n")));
  }
  ~AccountManagerRareTextTest() override {
    g_account_records.clear();
    g_edited_account = 0;
    SetScrambleMaskSource(nullptr);
  }
  std::string AccountFile() {
    return ReadFileBytes(run_dir_.path() + QStringLiteral("/Account.txt")).value_or("<none>");
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const MessageRequest& r : boxes_.shown) texts.push_back(r.text);
    return texts;
  }

  ScopedRunDirectory run_dir_;
  RecordingMessageBoxes boxes_;
};

TEST_F(AccountManagerRareTextTest, AccountAndPasswordSurviveAReload) {
  const QString account = QStringLiteral(u"王䶮😀");
  const QString password = QStringLiteral(u"pässwörd€");
  // From `iconv -f UTF-8 -t GB18030`.
  const std::string account_bytes = FromHex("CD F5 FE 9F 94 39 FC 36");
  const std::string password_bytes = FromHex("70 81 30 8A 31 73 73 77 81 30 8B 32 72 64 A2 E3");
  SetScrambleMaskSource([] { return 0; });  // the same scramble at every save
  std::string saved;
  {
    // The inner scope destroys the driver, closing the window and waiting out its work, before the
    // reload below.
    ManagerWindowDriver w;
    w.Click(u"添加按钮");
    ASSERT_TRUE(ManagerWindowDriver::Choose(w.Operators(), Gbk(u8"要玩网")));
    ASSERT_TRUE(ManagerWindowDriver::Choose(w.Servers(), Gbk(u8"要玩12服")));
    w.AccountBox()->setText(account);
    w.PasswordBox()->setText(password);
    w.Click(u"添加按钮1");
    EXPECT_EQ(Messages(), std::vector<std::string>{Gbk(u8"添加完成")});
    saved = AccountFile();
    // The line holds the operator, the server, its id and number (both 12 here), the account's
    // bytes and the scrambled password bytes, then CR LF.
    EXPECT_EQ(saved, Gbk(u8"要玩网,要玩12服,12,12,") + account_bytes + "," +
                         ScrambleText(password_bytes) + "\r\n");

    // "修改" committed with nothing changed writes the same line.
    w.List()->setCurrentRow(0);
    w.Click(u"修改按钮");
    EXPECT_EQ(w.AccountBox()->text(), account);
    w.Click(u"添加按钮1");
    EXPECT_EQ(Messages().back(), Gbk(u8"修改完成"));
    // Comparing as hex shows which byte differs if the rewritten line is not the same.
    EXPECT_EQ(ToHex(AccountFile()), ToHex(saved));
  }
  // Emptying the records means the second window can only get its account by reading Account.txt.
  g_account_records.clear();

  ManagerWindowDriver again;
  ASSERT_EQ(again.List()->count(), 1);
  // The list shows each account as its text followed by [operator-server].
  EXPECT_EQ(again.List()->item(0)->text(), account + QStringLiteral(u"[要玩网-要玩12服]"));
  ASSERT_EQ(g_account_records.size(), 1u);
  // The record keeps the account and password as the bytes given above, not as Qt text.
  EXPECT_EQ(ToHex(g_account_records[0].account), ToHex(account_bytes));
  EXPECT_EQ(ToHex(g_account_records[0].password), ToHex(password_bytes));
  again.List()->setCurrentRow(0);
  again.Click(u"修改按钮");
  EXPECT_EQ(again.AccountBox()->text(), account);
  // After the reload, the boxes show the same text that was typed before.
  EXPECT_EQ(again.PasswordBox()->text(), password);
}

}  // namespace
