// The account manager window without any portal: the accounts, the panel, the server box and
// the captcha box.
#include <gtest/gtest.h>

#include "login/account_file.h"
#include "login/account_manager.h"
#include "login/qq_login.h"
#include "login/server_list.h"
#include "platform/file_io.h"
#include "tests/login/account_manager_window_driver.h"
#include "tests/support/full_folder.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

class AccountManagerWindowTest : public ::testing::Test {
 protected:
  AccountManagerWindowTest() {
    g_account_records.clear();
    g_edited_account = 0;
    g_verify_code.clear();
    // Two servers per QQ portal, one of them new.
    EXPECT_TRUE(WriteFileAtomically(
        ServerFilePath(), Gbk(u8"[Web]\r\nName=QQ空间|QQ校友|要玩网|37wan|\r\n[Server]\r\n"
                              u8"QQ空间=双线1区[1]|电信-25区(New)[25]|\r\n要玩网=要玩12服[12]|\r\n"
                              u8"37wan=3服[3]|\r\n")));
  }
  ~AccountManagerWindowTest() override {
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

TEST_F(AccountManagerWindowTest, OpensWithoutAccountFile) {
  ASSERT_TRUE(QFile::remove(ServerFilePath()));
  ManagerWindowDriver w;
  EXPECT_EQ(AccountFile(), "");  // created empty
  EXPECT_EQ(w.List()->count(), 0);
  EXPECT_EQ(w.window()->windowTitle(), QStringLiteral(u"游戏登陆"));
  // Server.ini as shipped: the four operators, none chosen, no servers.
  EXPECT_EQ(ManagerWindowDriver::Items(w.Operators()),
            (std::vector<std::string>{Gbk(u8"QQ空间"), Gbk(u8"QQ校友"), Gbk(u8"要玩网"), "37wan"}));
  EXPECT_EQ(w.Operators()->currentIndex(), -1);
  EXPECT_EQ(w.Servers()->count(), 0);
  EXPECT_FALSE(w.AccountPanel()->isVisible());
  EXPECT_FALSE(w.CaptchaPanel()->isVisible());
}

TEST_F(AccountManagerWindowTest, ServersFollowTheOperator) {
  ManagerWindowDriver w;
  ASSERT_TRUE(ManagerWindowDriver::Choose(w.Operators(), Gbk(u8"QQ校友")));
  // Both QQ portals share one list.
  EXPECT_EQ(ManagerWindowDriver::Items(w.Servers()),
            (std::vector<std::string>{Gbk(u8"双线1区"), Gbk(u8"电信-25区(New)")}));
  EXPECT_EQ(w.Servers()->itemData(1).toInt(), 25);
  EXPECT_EQ(w.Servers()->currentIndex(), -1);
  ASSERT_TRUE(ManagerWindowDriver::Choose(w.Operators(), "37wan"));
  EXPECT_EQ(ManagerWindowDriver::Items(w.Servers()), std::vector<std::string>{Gbk(u8"3服")});
}

TEST_F(AccountManagerWindowTest, AccountsSurviveARestart) {
  {
    ManagerWindowDriver w;
    w.Click(u"添加按钮");
    EXPECT_TRUE(w.AccountPanel()->isVisible());
    w.FillAndCommit(Gbk(u8"QQ空间"), Gbk(u8"电信-25区(New)"), "10001", "pw1");
    w.Click(u"添加按钮");
    w.FillAndCommit(Gbk(u8"要玩网"), Gbk(u8"要玩12服"), Gbk(u8"玩家"), Gbk(u8"密码,2"));
    w.Click(u"添加按钮");
    w.FillAndCommit(Gbk(u8"QQ校友"), Gbk(u8"双线1区"), "10003", "pw3");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{Gbk(u8"添加完成"), Gbk(u8"添加完成"), Gbk(u8"添加完成")}));
    EXPECT_FALSE(w.AccountPanel()->isVisible());
    EXPECT_TRUE(w.AccountBox()->text().isEmpty());
    EXPECT_TRUE(w.PasswordBox()->text().isEmpty());

    // Modify the first: the panel shows it, its server stored without "(New)" found as the
    // list's "(New)" item, so the commit keeps it without asking again.
    w.List()->setCurrentRow(0);
    w.Click(u"修改按钮");
    EXPECT_EQ(QStringToText(w.Find<QPushButton>(u"添加按钮1")->text()), Gbk(u8"修改帐号"));
    EXPECT_EQ(QStringToText(w.Operators()->currentText()), Gbk(u8"QQ空间"));
    EXPECT_EQ(QStringToText(w.Servers()->currentText()), Gbk(u8"电信-25区(New)"));
    EXPECT_EQ(w.AccountBox()->text(), QStringLiteral("10001"));
    EXPECT_EQ(w.PasswordBox()->echoMode(), QLineEdit::Password);
    w.FillAndCommit("", "", "10001", "pw1-new");
    EXPECT_EQ(Messages().back(), Gbk(u8"修改完成"));
    ASSERT_EQ(g_account_records.size(), 3u);
    EXPECT_EQ(g_account_records[0].server_name, Gbk(u8"电信-25区"));
    EXPECT_EQ(g_account_records[0].server_id, 25);
    EXPECT_EQ(w.ListItems().front(), Gbk(u8"10001[QQ空间-电信-25区]"));

    // A server no longer in the list is shown as the account holds it and stays its server;
    // one the user chooses instead is its server from then on.
    ASSERT_TRUE(WriteFileAtomically(
        ServerFilePath(), Gbk(u8"[Web]\r\nName=QQ空间|QQ校友|要玩网|37wan|\r\n[Server]\r\n"
                              u8"QQ空间=双线1区[1]|\r\n要玩网=要玩12服[12]|\r\n")));
    w.List()->setCurrentRow(0);
    w.Click(u"修改按钮");
    EXPECT_EQ(QStringToText(w.Servers()->currentText()), Gbk(u8"电信-25区"));
    w.FillAndCommit("", "", "10001", "pw1-newer");
    EXPECT_EQ(Messages().back(), Gbk(u8"修改完成"));
    EXPECT_EQ(g_account_records[0].server_name, Gbk(u8"电信-25区"));
    EXPECT_EQ(g_account_records[0].server_id, 25);
    EXPECT_EQ(g_account_records[0].password, "pw1-newer");
    w.List()->setCurrentRow(0);
    w.Click(u"修改按钮");
    w.FillAndCommit("", Gbk(u8"双线1区"), "10009", "pw1-new");
    EXPECT_EQ(Messages().back(), Gbk(u8"修改完成"));

    w.List()->setCurrentRow(2);
    w.Click(u"删除按钮");
    EXPECT_EQ(w.ListItems(), (std::vector<std::string>{Gbk(u8"10009[QQ空间-双线1区]"),
                                                       Gbk(u8"玩家[要玩网-要玩12服]")}));
  }
  g_account_records.clear();

  ManagerWindowDriver again;
  EXPECT_EQ(again.ListItems(), (std::vector<std::string>{Gbk(u8"10009[QQ空间-双线1区]"),
                                                         Gbk(u8"玩家[要玩网-要玩12服]")}));
  ASSERT_EQ(g_account_records.size(), 2u);
  EXPECT_EQ(g_account_records[0].password, "pw1-new");
  EXPECT_EQ(g_account_records[0].server_id, 1);
  EXPECT_EQ(g_account_records[1].password, Gbk(u8"密码,2"));
  EXPECT_EQ(g_account_records[1].server_id, 12);
  // Passwords are never in the file as they are.
  EXPECT_EQ(AccountFile().find("pw1-new"), std::string::npos);
}

// An account whose operator or server Server.ini does not list (a hand edit, a portal dropped
// from the list) keeps them through a 修改 that changes only its password, whatever account the
// boxes showed before; and the note after its sixth field stays.
TEST_F(AccountManagerWindowTest, ModifyKeepsAPlaceTheListsLack) {
  SetScrambleMaskSource([] { return 0; });
  const std::string listed = Gbk(u8"QQ空间,双线1区,1,1,a1,oIvI");
  struct Case {
    const char* name;
    std::string line;  // as the file holds it, the password "pw"
    std::string op, server;
    std::string saved;  // the password changed to "A"
    std::string item;
  } cases[] = {
      {"operator and server unlisted", Gbk(u8"朋友网,老区,9,7,b2,oIvI,my note"),
       Gbk(u8"朋友网"), Gbk(u8"老区"), Gbk(u8"朋友网,老区,9,7,b2,DI,my note"),
       Gbk(u8"b2[朋友网-老区]")},
      {"server unlisted", Gbk(u8"QQ空间,旧区-3,5,8,c3,oIvI"), Gbk(u8"QQ空间"),
       Gbk(u8"旧区-3"), Gbk(u8"QQ空间,旧区-3,5,8,c3,DI"), Gbk(u8"c3[QQ空间-旧区-3]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileAtomically(run_dir_.path() + QStringLiteral("/Account.txt"),
                                    listed + "\r\n" + c.line + "\r\n"));
    {
      ManagerWindowDriver w;
      ASSERT_EQ(w.List()->count(), 2);
      w.List()->setCurrentRow(0);
      w.Click(u"修改按钮");
      EXPECT_EQ(QStringToText(w.Servers()->currentText()), Gbk(u8"双线1区"));
      w.ClickLabel(u"关闭");

      w.List()->setCurrentRow(1);
      w.Click(u"修改按钮");
      EXPECT_EQ(QStringToText(w.Operators()->currentText()), c.op);
      EXPECT_EQ(QStringToText(w.Servers()->currentText()), c.server);
      w.FillAndCommit("", "", QStringToText(w.AccountBox()->text()), "A");
      EXPECT_EQ(Messages().back(), Gbk(u8"修改完成"));
      EXPECT_EQ(AccountFile(), listed + "\r\n" + c.saved + "\r\n");
      EXPECT_EQ(w.ListItems()[1], c.item);
    }
    g_account_records.clear();
    ManagerWindowDriver again;
    ASSERT_EQ(g_account_records.size(), 2u);
    EXPECT_EQ(g_account_records[1].operator_name, c.op);
    EXPECT_EQ(g_account_records[1].server_name, c.server);
    EXPECT_EQ(g_account_records[1].password, "A");
  }
}

TEST_F(AccountManagerWindowTest, CommitChecksAndModes) {
  ManagerWindowDriver w;
  w.Click(u"添加按钮");
  w.FillAndCommit("", "", "", "");
  w.FillAndCommit(Gbk(u8"QQ空间"), "", "", "");
  w.FillAndCommit("", Gbk(u8"双线1区"), "", "");
  w.FillAndCommit("", "", "10001", "");
  w.FillAndCommit("", "", "10,001", "pw");
  EXPECT_EQ(Messages(), (std::vector<std::string>{Gbk(u8"请选择运营商"), Gbk(u8"请选择服务器"),
                                                  Gbk(u8"请填写帐号！"), Gbk(u8"请填写密码！"),
                                                  Gbk(u8"帐号不能含有逗号或换行！")}));
  for (const MessageRequest& r : boxes_.shown) {
    EXPECT_EQ(r.title, Gbk(u8"提示"));
    EXPECT_EQ(r.icon, MessageIcon::kInformation);
  }
  EXPECT_TRUE(w.AccountPanel()->isVisible());
  EXPECT_EQ(w.List()->count(), 0);
  EXPECT_EQ(AccountFile(), "");

  // The close label hides the panel; the boxes keep what they hold.
  w.ClickLabel(u"关闭");
  EXPECT_FALSE(w.AccountPanel()->isVisible());
  EXPECT_EQ(w.AccountBox()->text(), QStringLiteral("10,001"));
}

TEST_F(AccountManagerWindowTest, ModifyIsNotTakenOverByALoginOrADelete) {
  ManagerWindowDriver w;
  for (const char* account : {"a1", "b2", "c3"}) {
    w.Click(u"添加按钮");
    w.FillAndCommit("37wan", Gbk(u8"3服"), account, "pw");
  }
  ASSERT_EQ(w.List()->count(), 3);

  // Modify b2, then log in a1 (37wan: no portal route) while the panel is open.
  w.List()->setCurrentRow(1);
  w.Click(u"修改按钮");
  w.DoubleClick(0);
  ASSERT_TRUE(w.WaitForLoginEnd());
  EXPECT_NE(w.Log().find(Gbk(u8"a1->无登录接口！")), std::string::npos);
  w.FillAndCommit("", Gbk(u8"3服"), "b2-new", "pw");
  EXPECT_EQ(w.ListItems(),
            (std::vector<std::string>{Gbk(u8"a1[37wan-3服]"), Gbk(u8"b2-new[37wan-3服]"),
                                      Gbk(u8"c3[37wan-3服]")}));

  // Modify c3, delete a1 before it: the commit still lands on c3.
  w.List()->setCurrentRow(2);
  w.Click(u"修改按钮");
  w.List()->setCurrentRow(0);
  w.Click(u"删除按钮");
  w.FillAndCommit("", Gbk(u8"3服"), "c3-new", "pw");
  EXPECT_EQ(w.ListItems(),
            (std::vector<std::string>{Gbk(u8"b2-new[37wan-3服]"), Gbk(u8"c3-new[37wan-3服]")}));

  // Modify c3 and delete it: the commit changes nothing.
  w.List()->setCurrentRow(1);
  w.Click(u"修改按钮");
  w.Click(u"删除按钮");
  w.FillAndCommit("", Gbk(u8"3服"), "ghost", "pw");
  EXPECT_EQ(Messages().back(), Gbk(u8"要修改的帐号已不存在！"));
  EXPECT_EQ(w.ListItems(), (std::vector<std::string>{Gbk(u8"b2-new[37wan-3服]")}));
  ASSERT_EQ(g_account_records.size(), 1u);
  EXPECT_EQ(g_account_records[0].account, "b2-new");
}

TEST_F(AccountManagerWindowTest, InvertAndCaptchaBox) {
  g_account_records = {AccountRecord{"37wan", "s", 1, 1, "a", "p", "", "", ""},
                       AccountRecord{"37wan", "s", 1, 1, "b", "p", "", "", ""}};
  SaveAccountFile();
  ManagerWindowDriver w;
  ASSERT_EQ(w.List()->count(), 2);
  w.List()->item(0)->setCheckState(Qt::Checked);
  w.Click(u"反选按钮");
  EXPECT_EQ(w.List()->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(w.List()->item(1)->checkState(), Qt::Checked);
  w.Click(u"反选按钮");
  EXPECT_EQ(w.List()->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(w.List()->item(1)->checkState(), Qt::Unchecked);

  // Enter stores the typed text unchanged and hides the panel; the box keeps its text.
  w.CaptchaPanel()->show();
  w.EnterCaptcha(" aBc ");
  EXPECT_EQ(g_verify_code, " aBc ");
  EXPECT_FALSE(w.CaptchaPanel()->isVisible());
  EXPECT_EQ(w.CaptchaBox()->text(), QStringLiteral(" aBc "));
  // Without a login waiting, a click on the picture only empties the box.
  w.ClickLabel(u"验证码图片框");
  ASSERT_TRUE(w.WaitForPortalWaits());
  EXPECT_TRUE(w.CaptchaBox()->text().isEmpty());
}

TEST_F(AccountManagerWindowTest, DoubleClickWithoutSelection) {
  ManagerWindowDriver w;
  w.List()->setCurrentRow(-1);
  w.window()->OnAccountListDoubleClick();
  EXPECT_EQ(w.Log(), Gbk(u8"帐号选择错误！\r\n"));
  EXPECT_FALSE(PortalLoginRunning());
}

// A change whose save fails on a full disk: the box says so and nothing else, and the list shows
// what the file holds, also after the window is opened again.
TEST_F(AccountManagerWindowTest, AFailedSaveShowsTheFailureOnly) {
  const std::string servers = ReadFileBytes(ServerFilePath()).value_or("");
  ScopedFullFolder full(run_dir_.path());
  if (!full.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_TRUE(WriteFileAtomically(ServerFilePath(), servers));
  const std::string file = "37wan,3,3,3,a1,oIvI\r\n37wan,3,3,3,b2,oIvI\r\n";
  ASSERT_TRUE(WriteFileAtomically(run_dir_.path() + QStringLiteral("/Account.txt"), file));
  const std::vector<std::string> items = {Gbk(u8"a1[37wan-3]"), Gbk(u8"b2[37wan-3]")};
  const std::vector<std::string> failed = {Gbk(u8"帐号文件保存失败，请检查程序目录是否可写！")};

  ManagerWindowDriver w;
  ASSERT_EQ(w.ListItems(), items);
  ASSERT_TRUE(full.Fill());

  w.Click(u"添加按钮");
  w.FillAndCommit("37wan", Gbk(u8"3服"), "c3", "pw");
  EXPECT_EQ(Messages(), failed);
  EXPECT_EQ(w.ListItems(), items);
  EXPECT_TRUE(w.AccountPanel()->isVisible());

  boxes_.shown.clear();
  w.List()->setCurrentRow(1);
  w.Click(u"修改按钮");
  w.FillAndCommit("", Gbk(u8"3服"), "b2-new", "pw");
  EXPECT_EQ(Messages(), failed);
  EXPECT_EQ(w.ListItems(), items);

  boxes_.shown.clear();
  w.List()->setCurrentRow(0);
  w.Click(u"删除按钮");
  EXPECT_EQ(Messages(), failed);
  EXPECT_EQ(w.ListItems(), items);

  EXPECT_EQ(AccountFile(), file);
  ASSERT_EQ(g_account_records.size(), 2u);
  EXPECT_EQ(g_account_records[1].account, "b2");
  w.Close();
  ManagerWindowDriver again;
  EXPECT_EQ(again.ListItems(), items);
}

// Characters GBK lacks reach Account.txt in their GB18030 form and come back after a restart.
TEST_F(AccountManagerWindowTest, RareCharactersSurviveAReload) {
  const QString account = QStringLiteral(u"王䶮😀");
  const QString password = QStringLiteral(u"pässwörd€");
  // From `iconv -f UTF-8 -t GB18030`.
  const std::string account_bytes = FromHex("CD F5 FE 9F 94 39 FC 36");
  const std::string password_bytes = FromHex("70 81 30 8A 31 73 73 77 81 30 8B 32 72 64 A2 E3");
  SetScrambleMaskSource([] { return 0; });  // the same scramble at every save
  std::string saved;
  {
    ManagerWindowDriver w;
    w.Click(u"添加按钮");
    ASSERT_TRUE(ManagerWindowDriver::Choose(w.Operators(), Gbk(u8"要玩网")));
    ASSERT_TRUE(ManagerWindowDriver::Choose(w.Servers(), Gbk(u8"要玩12服")));
    w.AccountBox()->setText(account);
    w.PasswordBox()->setText(password);
    w.Click(u"添加按钮1");
    EXPECT_EQ(Messages(), std::vector<std::string>{Gbk(u8"添加完成")});
    saved = AccountFile();
    EXPECT_EQ(saved, Gbk(u8"要玩网,要玩12服,12,12,") + account_bytes + "," +
                         ScrambleText(password_bytes) + "\r\n");

    // "修改" committed with nothing changed writes the same line.
    w.List()->setCurrentRow(0);
    w.Click(u"修改按钮");
    EXPECT_EQ(w.AccountBox()->text(), account);
    w.Click(u"添加按钮1");
    EXPECT_EQ(Messages().back(), Gbk(u8"修改完成"));
    EXPECT_EQ(ToHex(AccountFile()), ToHex(saved));
  }
  g_account_records.clear();

  ManagerWindowDriver again;
  ASSERT_EQ(again.List()->count(), 1);
  EXPECT_EQ(again.List()->item(0)->text(), account + QStringLiteral(u"[要玩网-要玩12服]"));
  ASSERT_EQ(g_account_records.size(), 1u);
  EXPECT_EQ(ToHex(g_account_records[0].account), ToHex(account_bytes));
  EXPECT_EQ(ToHex(g_account_records[0].password), ToHex(password_bytes));
  again.List()->setCurrentRow(0);
  again.Click(u"修改按钮");
  EXPECT_EQ(again.AccountBox()->text(), account);
  EXPECT_EQ(again.PasswordBox()->text(), password);
}

}  // namespace
