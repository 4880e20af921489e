// Every window and page shows its controls whole, filled as a user sees them: no control cut by
// its group, none covering another or a word, every text, item and tab visible. Checked at the
// font family scripts/setup installs and at the desktop's default font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextLayout>
#include <QTextOption>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <tuple>
#include <string>
#include <vector>

#include "automation/quest_lists.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "core/app_record.h"
#include "core/game_data.h"
#include "login/account_manager_window.h"
#include "login/login_browser_window.h"
#include "login/proxy_window.h"
#include "login/server_list.h"
#include "platform/file_io.h"
#include "platform/jpeg_decoder.h"
#include "platform/json.h"
#include "platform/run_directory.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "tests/support/layout_check.h"
#include "tests/support/test_doubles.h"
#include "ui/about_window.h"
#include "ui/account_info_panel.h"
#include "ui/debug_tool_window.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"

namespace {

// Both helpers take UTF-16 literals; Gbk turns the text into the narrow form the game data and
// sessions hold, through QStringToText.
QString Q(const char16_t* text) { return QString::fromUtf16(text); }
std::string Gbk(const char16_t* text) { return QStringToText(Q(text)); }

// The fonts the windows are checked at: the family scripts/setup installs, and whatever the
// desktop gives by default (its Latin letters are wider).
struct FontCase {
  const char* name;
  const char16_t* family;  // nullptr: the application's default font
};

// Lets GoogleTest print a font case by its name in failure messages.
void PrintTo(const FontCase& font, std::ostream* out) { *out << font.name; }

// Keeps the application font of the first call; the fixture calls it before any test changes the
// font, so each restore goes back to the original.
const QFont& DefaultFont() {
  static const QFont font = QApplication::font();
  return font;
}

class WindowsFitTest : public ::testing::TestWithParam<FontCase> {
 protected:
  WindowsFitTest() {
    // Called for its side effect only: it records the font before this test can change it.
    DefaultFont();
    ReleaseAllSessions();
    g_selected_account = 0;
    FillGameData();
  }
  // Deletes the settings and debug windows, then delivers pending deferred deletes so widgets
  // queued with deleteLater go before the sessions they may show are released.
  ~WindowsFitTest() override {
    delete CurrentSettingsWindow();
    delete CurrentDebugWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ReleaseAllSessions();
    g_selected_account = 0;
    g_game_data = GameData();
    QApplication::setFont(DefaultFont());
  }

  void SetUp() override {
    // A missing family fails the test rather than checking at some other font.
    if (GetParam().family) {
      ASSERT_TRUE(UseFontFamily(Q(GetParam().family)))
          << "the font family " << Q(GetParam().family).toStdString()
          << " is missing: scripts/setup installs it (fonts-wqy-microhei)";
    } else {
      QApplication::setFont(DefaultFont());
    }
  }

  static void FillGameData() {
    // The player filled by List has town_key 4, which matches the 4 entry here, so the info panel
    // has a town name to show.
    g_game_data.towns = ParseJson(Gbk(
        uR"({"1":[0,"鹰愁涧",0,1],"2":[0,"黑风山",0,2],"3":[0,"流沙河",0,3],)"
        uR"("4":[0,"五庄观",0,4],"5":[0,"火焰山",0,6]})"));
    g_game_data.sections = ParseJson(R"({"41":[0,0,4],"51":[0,0,5]})");
    g_game_data.missions = ParseJson(Gbk(
        uR"({"401":[41,0,0,0,0,0,0,"偷吃人参果",0],"402":[41,0,0,0,0,0,0,"大闹五庄观",0],)"
        uR"("501":[51,0,0,0,0,0,0,"借芭蕉扇",0]})"));
    g_game_data.items = ParseJson(Gbk(
        uR"({"7":["紫金八卦套装",1001,0,0,0,0],"8":["千年玄铁精华",10003,0,0,0,3],)"
        uR"("9":["九转还魂金丹",1002]})"));
  }

  // An account as the game fills it: nickname, numbers of many digits, partners, research.
  std::shared_ptr<AccountSession> List(const char* key, const char16_t* nickname) {
    // Each field holds many digits or a long name, so the widest text a page can get is what gets
    // checked.
    AccountSession login;
    login.connection.account_key = key;
    login.connection.base_url = "http://s3.game.test/";
    login.account.server_id = 3;
    // AddSession returns a 1-based number; the session is taken back from g_sessions at n - 1 and
    // then made the selection.
    const int32_t n = AddSession(login);
    std::shared_ptr<AccountSession> s = g_sessions[static_cast<size_t>(n - 1)];
    PlayerInfo& p = s->player;
    p.nickname = Gbk(nickname);
    p.level = 128;
    p.experience = 987654321;
    p.max_experience = 1234567890;
    p.health = 88888;
    p.max_health = 99999;
    p.power = 188;
    p.ingot = 1234567;
    p.coins = 98765432109;
    p.rank = 12345;
    p.combat_power = 1234567;
    p.fame = 654321;
    p.town_key = 4;
    p.main_role_id = 1;
    const std::pair<int32_t, const char16_t*> roles[] = {{1, nickname}, {2, u"二郎神杨戬"},
                                                         {3, u"哪吒三太子"}};
    for (const auto& [id, name] : roles) {
      RoleEntry role;
      role.role_id = id;
      role.name = Gbk(name);
      role.level = 120;
      s->roles.push_back(role);
    }
    const std::tuple<int32_t, int32_t, const char16_t*> research[] = {
        {21, 2, u"天罡北斗阵"}, {22, 2, u"二十八星宿阵"}, {31, 1, u"九天玄雷斩"},
        {32, 1, u"万剑归宗诀"}};
    for (const auto& [id, kind, name] : research) {
      ResearchEntry entry;
      entry.research_id = id;
      entry.kind = kind;
      entry.name = Gbk(name);
      s->research.push_back(entry);
    }
    s->settings_loaded = true;
    g_selected_account = n;
    return s;
  }

  // Showing and processing events lets layouts settle before the check; overlays names widgets
  // allowed to cover others.
  static void Expect(QWidget* window, const QString& where, const QStringList& overlays = {}) {
    window->show();
    QApplication::processEvents();
    const QStringList findings = LayoutFindings(window, where, overlays);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(u'\n').toStdString();
  }

  ScopedRunDirectory run_dir_;
  RecordingMessageBoxes boxes_;
};

// The lines a label shows: its own line breaks, and where word wrap breaks them at its width.
QStringList ShownLines(const QLabel& label) {
  QStringList shown;
  for (const QString& paragraph : label.text().split(u'\n')) {
    QTextLayout layout(paragraph, label.font());
    QTextOption option;
    option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // Every line gets the width of the label's contents rect, as the label itself lays out its
      // text.
      line.setLineWidth(label.contentsRect().width());
      shown << paragraph.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
  }
  return shown;
}

std::vector<QuestListRow> QuestRows(const char16_t* state) {
  const std::vector<std::array<const char16_t*, 5>> quests = {
      {u"1001", u"初入仙界拜见土地公公", u"主线", u"土地公公", u"1234567"},
      {u"2002", u"收集千年灵芝", u"支线", u"太白金星", u"98765"},
      {u"3003", u"除掉黑风山熊精", u"精英", u"观音菩萨", u"4567890"}};
  std::vector<QuestListRow> rows;
  for (const auto& q : quests) {
    QuestListRow row;
    // Each row holds seven texts with long names and numbers, so the columns must fit the widest
    // values.
    row.texts = {Gbk(q[0]), Gbk(q[1]), Gbk(q[2]), Gbk(q[3]), Gbk(q[4]), "123456789",
                 Gbk(state)};
    rows.push_back(row);
  }
  return rows;
}

TEST_P(WindowsFitTest, MainWindowWithEveryPageFilled) {
  List("first@qq", u"逍遥散人");
  std::shared_ptr<AccountSession> second = List("second@qq", u"天下第一剑仙");
  MainWindow window;
  window.FoldAdGroup();
  window.infoPanel()->Show(*second);
  window.hostingServerBox()->addItem(Q(u"托管一区（电信）"));
  // The hosting panel is shown and raised over the window, so it is passed in overlays as an
  // expected cover.
  window.hostingPanel()->show();
  window.hostingPanel()->raise();
  const QStringList overlays{Q(u"托管服务器外形框")};
  for (const char16_t* state : {u"可接", u"未完"}) {
    window.FillQuestList(QuestRows(state));
    Expect(&window, QStringLiteral("main window, quests ") + Q(state), overlays);
    // Every column of the quest list in view.
    QTreeWidget* quests = window.questList();
    window.mainTabs()->setCurrentWidget(quests->parentWidget());
    QApplication::processEvents();
    // A header no longer than the viewport means every column is in view without scrolling
    // sideways.
    EXPECT_LE(quests->header()->length(), quests->viewport()->width()) << Q(state).toStdString();
  }
  // The hint keeps its bracket on one line, wherever its lines break.
  auto* hint = window.findChild<QLabel*>(Q(u"透明标签8"));
  ASSERT_NE(hint, nullptr);
  const QStringList lines = ShownLines(*hint);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
    return line.contains(Q(u"[开始、停止、暂停]"));
  })) << lines.join(u'|').toStdString();
}

TEST_P(WindowsFitTest, SettingsWindowEveryPageWithAnAccount) {
  List("first@qq", u"逍遥散人");
  ShowSettingsWindow(nullptr);
  SettingsWindow* window = CurrentSettingsWindow();
  ASSERT_NE(window, nullptr);
  // The BOSS editor with a BOSS chosen.
  auto* bosses = window->findChild<QTreeWidget*>(Q(u"BOSS框"));
  ASSERT_NE(bosses, nullptr);
  // Item 1 is chosen so the BOSS editor shows a selected entry.
  bosses->setCurrentItem(bosses->topLevelItem(1));
  Expect(window, QStringLiteral("settings window"));
}

TEST_P(WindowsFitTest, AccountManagerWithItsPanels) {
  // A portal's servers as its refresh writes them, the longest name among them.
  ASSERT_TRUE(WriteFileAtomically(
      ServerFilePath(), Gbk(u"[Web]\r\nName=QQ空间|要玩网|\r\n[Server]\r\n"
                            u"QQ空间=双线1区[1]|电信-25区 仙缘(New)[25]|网通-3区 天庭[3]|\r\n")));
  QPointer<AccountManagerWindow> window = new AccountManagerWindow;
  window->OnAccountManagerCreated();
  auto* operators = window->findChild<QComboBox*>(Q(u"运营商组合框"));
  ASSERT_NE(operators, nullptr);
  operators->setCurrentIndex(0);
  auto* servers = window->findChild<QComboBox*>(Q(u"服务器组合框"));
  ASSERT_NE(servers, nullptr);
  ASSERT_EQ(servers->count(), 3);
  servers->setCurrentIndex(1);
  window->OnAddAccount();
  // The panel comes up over the list and the log on purpose.
  Expect(window, QStringLiteral("account manager, its panel"), {Q(u"帐号管理框")});
  // 60 by 20 pixels at three bytes each gives 3600 bytes, each set to the same value.
  DecodedImage picture;
  picture.width = 60;
  picture.height = 20;
  picture.rgb.assign(60 * 20 * 3, '\x7f');
  window->ShowCaptcha(picture);
  // The captcha panel comes up over the list, the log and the account panel on purpose; the
  // account panel over the list and the log.
  Expect(window, QStringLiteral("account manager"), {Q(u"验证码外形框"), Q(u"帐号管理框")});
  // Deleting through a QPointer is a no-op if the window was already destroyed, since the pointer
  // is then null.
  delete window;
}

TEST_P(WindowsFitTest, LoginBrowser) {
  QPointer<LoginBrowserWindow> window = new LoginBrowserWindow;
  Expect(window, QStringLiteral("login browser"));
  delete window;
}

TEST_P(WindowsFitTest, ProxyDebugAndAboutWindows) {
  List("first@qq", u"逍遥散人");
  ProxyWindow proxy;
  proxy.OnProxyWindowCreated();
  Expect(&proxy, QStringLiteral("proxy window"));

  ShowDebugWindow(nullptr);
  ASSERT_NE(CurrentDebugWindow(), nullptr);
  Expect(CurrentDebugWindow(), QStringLiteral("debug window"));

  AboutWindow about;
  about.OnAboutWindowCreated();
  Expect(&about, QStringLiteral("about window"));
}

// Each test runs at both fonts, and the case name becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Fonts, WindowsFitTest,
                         ::testing::Values(FontCase{"SetupFont", kSetupFontFamily},
                                           FontCase{"DefaultFont", nullptr}),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                           return std::string(info.param.name);
                         });

// The check itself: a planted overlap, a cut text, a narrow combo box, a control through a
// group's frame, a box off its caption's line, a tool bar's button left out and a tab bar too
// short are each reported; a sound form is not.
TEST(LayoutCheckTest, ReportsWhatDoesNotFit) {
  ASSERT_TRUE(UseFontFamily(Q(kSetupFontFamily)))
      << "the font family is missing: scripts/setup installs it (fonts-wqy-microhei)";
  struct Case {
    const char* name;
    std::function<void(QWidget&)> plant;
    const char* finding;  // nullptr: none
  };
  // Each case starts from the same sound form and plants one fault; finding holds the prefix every
  // reported line must start with, and nullptr means nothing may be reported.
  const Case cases[] = {
      {"sound", [](QWidget&) {}, nullptr},
      {"overlap",
       [](QWidget& form) {
         auto* box = new QLineEdit(&form);
         box->setObjectName(QStringLiteral("box"));
         box->setGeometry(30, 100, 60, 20);
       },
       "form/group: overlaps box"},
      {"cut text",
       [](QWidget& form) {
         // At 40 pixels the check box cannot hold its indicator and text.
         form.findChild<QCheckBox*>(QStringLiteral("check"))->resize(40, 20);
       },
       "form/group/check: the indicator and text need"},
      {"narrow combo box",
       [](QWidget& form) {
         form.findChild<QComboBox*>(QStringLiteral("combo"))->addItem(Q(u"全部阵法之外的一个很长名字"));
       },
       "form/group/combo: the longest item and the arrow need"},
      {"through the title",
       [](QWidget& form) {
         form.findChild<QLabel*>(QStringLiteral("label"))->move(10, 2);
         // Its box stays out of it: off the moved caption's line is not the fault planted here.
         form.findChild<QComboBox*>(QStringLiteral("combo"))->hide();
       },
       "form/group/label: outside its parent's contents"},
      {"cut label",
       [](QWidget& form) {
         form.findChild<QLabel*>(QStringLiteral("label"))->setText(Q(u"血量小于等于多少万时开始"));
       },
       "form/group/label: the text needs"},
      {"caption off its box's line",
       [](QWidget& form) {
         auto* combo = form.findChild<QComboBox*>(QStringLiteral("combo"));
         // 14 pixels down takes the box off the line of its caption label.
         combo->move(combo->x(), combo->y() + 14);
       },
       "form/group/combo: off the lines of its caption label"},
      {"box on the blank line of its caption",
       [](QWidget& form) {
         auto* label = form.findChild<QLabel*>(QStringLiteral("label"));
         const int line = label->fontMetrics().lineSpacing();
         label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
         label->setText(Q(u"热键：\n\n图标："));
         label->resize(label->width(), 3 * line + 4);
         auto* combo = form.findChild<QComboBox*>(QStringLiteral("combo"));
         // With three lines of caption, a box centred at one and a half lines sits on the blank
         // middle line and is reported; at two and a half lines, in the next case, it sits on the
         // line 图标： and is not.
         combo->move(combo->x(), label->y() + line * 3 / 2 - combo->height() / 2);
       },
       "form/group/combo: off the lines of its caption label"},
      {"box on the second line of its caption",
       [](QWidget& form) {
         auto* label = form.findChild<QLabel*>(QStringLiteral("label"));
         const int line = label->fontMetrics().lineSpacing();
         label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
         label->setText(Q(u"热键：\n\n图标："));
         label->resize(label->width(), 3 * line + 4);
         auto* combo = form.findChild<QComboBox*>(QStringLiteral("combo"));
         combo->move(combo->x(), label->y() + line * 5 / 2 - combo->height() / 2);
       },
       nullptr},
      {"tool bar with a button left out",
       [](QWidget& form) {
         auto* bar = new QToolBar(&form);
         bar->setObjectName(QStringLiteral("bar"));
         bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
         for (const char16_t* t : {u"后退", u"前进", u"停止", u"刷新", u"主页", u"搜索"})
           bar->addAction(Q(t));
         // Six text buttons in a 100-pixel bar, so at least one is left out.
         bar->setGeometry(220, 150, 100, 28);
       },
       "form/bar: the button "},
      {"scrolled tabs",
       [](QWidget& form) {
         auto* tabs = form.findChild<QTabWidget*>();
         // Five tabs in a 200-pixel tab widget, so the tab bar cannot show them all.
         for (const char16_t* t : {u"基本设置1", u"基本设置2", u"活动大厅", u"战斗设置"})
           tabs->addTab(new QWidget, Q(t));
       },
       "form/tabs/tabs: "},
  };
  for (const Case& c : cases) {
    QWidget form;
    form.resize(400, 300);
    auto* group = new QGroupBox(Q(u"热键设置"), &form);
    group->setObjectName(QStringLiteral("group"));
    group->setGeometry(10, 10, 300, 100);
    // Children start at the group's contents top, so the sound form has nothing through the title.
    const int top = group->contentsRect().top();
    auto* label = new QLabel(Q(u"选择热键："), group);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(10, top, 80, 20);
    auto* combo = new QComboBox(group);
    combo->setObjectName(QStringLiteral("combo"));
    combo->addItem(Q(u"无"));
    combo->setGeometry(95, top, 80, 20);
    auto* check = new QCheckBox(Q(u"隐藏图标"), group);
    check->setObjectName(QStringLiteral("check"));
    check->setGeometry(180, top, 110, 20);
    auto* tabs = new QTabWidget(&form);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setGeometry(10, 150, 200, 100);
    tabs->addTab(new QWidget, QStringLiteral("A"));
    c.plant(form);
    form.show();
    QApplication::processEvents();
    const QStringList findings = LayoutFindings(&form, QStringLiteral("form"));
    if (!c.finding) {
      EXPECT_TRUE(findings.isEmpty()) << c.name << ": " << findings.join(u'\n').toStdString();
      continue;
    }
    // The planted fault, and nothing else of the sound form.
    ASSERT_FALSE(findings.isEmpty()) << c.name;
    // Every finding must start with the planted prefix, so the sound part of the form adds none of
    // its own.
    for (const QString& finding : findings)
      EXPECT_TRUE(finding.startsWith(QString::fromUtf8(c.finding)))
          << c.name << ": " << finding.toStdString();
  }
  // The test changes the application font, and this puts it back for the tests that follow.
  QApplication::setFont(DefaultFont());
}

}  // namespace
