// The main window's menus, account menu, buttons, information panel and character pages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

#include "automation/account_commands.h"
#include "core/account_list.h"
#include "core/account_list_model.h"
#include "core/account_settings.h"
#include "core/game_data.h"
#include "core/main_timers.h"
#include "core/panel_refresh.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "ui/account_info_panel.h"
#include "ui/account_list_view.h"
#include "ui/character_pages.h"
#include "ui/gauge_board.h"
#include "ui/main_window.h"

namespace {

// Lists a menu's entries in order, writing each separator as "-", so a whole menu can be compared
// in one check against a designed list.
QStringList Captions(const QMenu& menu) {
  QStringList captions;
  for (QAction* a : menu.actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return captions;
}

// Every test gets its own run directory, a stepping wait clock and a shown main window. The global
// sessions, the selected account, the timer hooks, the settings-window hook and the quitting flag
// are reset both before and after each test, so no test sees another's state.
class MainWindowMenusTest : public ::testing::Test {
 protected:
  // The window is shown and events are processed before any test body runs, so widgets already
  // have their laid-out geometry when tests measure it.
  MainWindowMenusTest() : clock_(100) {
    ReleaseAllSessions();
    g_selected_account = 0;
    // Counts each call of the main timer's cycle hook; the work-command tests use this count to
    // see whether a command ran a pass.
    g_main_timer_ticks.cycle = [this] { ++passes_; };
    window_.show();
    QApplication::processEvents();
  }
  // An account menu still open is hidden and pending waits are pumped before the globals are
  // cleared, so nothing queued by the test runs against the reset state.
  ~MainWindowMenusTest() override {
    if (window_.accountMenu()->isVisible()) window_.accountMenu()->hide();
    WaitPumping(0);
    g_main_timer_ticks = {};
    g_open_settings_window = nullptr;
    ReleaseAllSessions();
    g_selected_account = 0;
    SetQuitting(false);
  }

  // Looks the widget up by object name anywhere under the main window and returns nullptr when
  // there is none.
  template <typename T>
  T* Find(const QString& name) const {
    return window_.findChild<T*>(name);
  }
  // Matches the account menu's entries by exact caption and returns nullptr when none matches.
  // Callers trigger the result without checking it, so a caption missing from the menu crashes the
  // test instead of failing it.
  QAction* MenuAction(const char16_t* caption) const {
    for (QAction* a : window_.accountMenu()->actions()) {
      if (a->text() == QString::fromUtf16(caption)) return a;
    }
    return nullptr;
  }
  // AddSession's result is used as the new row's 1-based number, so the added session sits at
  // index n - 1. The returned reference stays usable only until the sessions are released.
  AccountSession& Add(const char* key) {
    AccountSession s;
    s.connection.account_key = key;
    const int32_t n = AddSession(s);
    return *g_sessions[static_cast<size_t>(n - 1)];
  }
  // Right-clicks row n and chooses `caption` from the menu.
  void Choose(int32_t n, const char16_t* caption) {
    // Rows are numbered from 1, but the list's current row is 0-based.
    AccountListRows().SetCurrentRow(n - 1);
    // Fails the step when no menu opens, for example on an empty list, before a missing action
    // could be triggered.
    ASSERT_TRUE(window_.OnAccountListRightClick(window_.mapToGlobal(QPoint(20, 20))));
    MenuAction(caption)->trigger();
    // The menu is closed and pending work is pumped, so the command's effects are complete before
    // the caller checks them.
    window_.accountMenu()->hide();
    WaitPumping(0);
  }

  // Members are built in declaration order, so the run directory and the clock exist before the
  // window is constructed. They are destroyed in reverse order, after the window.
  ScopedRunDirectory run_dir_;
  SteppingWaitClock clock_;
  MainWindow window_;
  int passes_ = 0;
};

// Checks the three menu-bar menus, their entries, the account menu and the button row against the
// design.
TEST_F(MainWindowMenusTest, MenusAndButtonsAsDesigned) {
  const QList<QAction*> bar = window_.menuBar()->actions();
  ASSERT_EQ(bar.size(), 3);
  const struct {
    QString title;
    QStringList items;
  } menus[] = {
      {QStringLiteral(u"会员"), {QStringLiteral(u"退出Velmora")}},
      {QStringLiteral(u"游戏"),
       {QStringLiteral(u"游戏登陆"), QStringLiteral(u"网页登陆"), QStringLiteral(u"挂机设置"),
        QStringLiteral("-"), QStringLiteral(u"资料查询"), QStringLiteral("-"),
        QStringLiteral(u"游戏论坛"), QStringLiteral(u"官方网站")}},
      {QStringLiteral(u"帮助"), {QStringLiteral(u"关于"), QStringLiteral(u"测试")}},
  };
  // Each entry in every menu must have no shortcut and must be visible; the caption is streamed so
  // a failure names the entry.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bar[i]->text(), menus[i].title);
    EXPECT_EQ(Captions(*bar[i]->menu()), menus[i].items);
    for (QAction* a : bar[i]->menu()->actions()) {
      EXPECT_TRUE(a->shortcut().isEmpty());
      EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    }
  }
  EXPECT_EQ(Captions(*window_.accountMenu()),
            (QStringList{QStringLiteral(u"设置"), QStringLiteral(u"刷新"), QStringLiteral("-"),
                         QStringLiteral(u"重进游戏"), QStringLiteral(u"打开网页游戏"),
                         QStringLiteral("-"), QStringLiteral(u"开始工作"),
                         QStringLiteral(u"暂停工作"), QStringLiteral(u"停止工作"),
                         QStringLiteral("-"), QStringLiteral(u"托管至服务器"),
                         QStringLiteral(u"停止托管"), QStringLiteral("-"),
                         QStringLiteral(u"退出游戏")}));
  // With no hosting server listed, both hosting entries start hidden and disabled.
  for (QAction* a : {window_.hostToServerAction(), window_.stopHostingAction()}) {
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(a->isVisible());
  }

  // The row of buttons under the list, the hosting one hidden and disabled.
  const struct {
    const char16_t* name;
    const char16_t* caption;
  } buttons[] = {{u"托管按钮", u"离线托管"}, {u"网页登录按钮", u"网页登录"},
                 {u"登录按钮", u"游戏登录"}, {u"设置按钮", u"挂机设置"},
                 {u"清空日志按钮", u"清空日志"}};
  // Only the first four buttons are checked in order. Button 0 is the hidden hosting button, so
  // its x is never compared. From button 1 on, each x must exceed the last one stored, which
  // starts at -1, so the visible buttons run from left to right.
  int last_x = -1;
  for (int i = 0; i < 4; ++i) {
    auto* b = Find<QPushButton>(QString::fromUtf16(buttons[i].name));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(), QString::fromUtf16(buttons[i].caption));
    if (i > 0) {
      EXPECT_GT(b->x(), last_x);
      last_x = b->x();
    }
  }
  // The clear-log button is checked on its own, outside the left-to-right order check.
  auto* clear = Find<QPushButton>(QStringLiteral(u"清空日志按钮"));
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->text(), QStringLiteral(u"清空日志"));
  EXPECT_FALSE(window_.hostingButton()->isVisible());
  EXPECT_FALSE(window_.hostingButton()->isEnabled());

  QWidget* area = window_.centralWidget();
  // The information group box sits at the design's x of 297 in the central widget, 455 wide and at
  // least 200 tall.
  auto* info = Find<QGroupBox>(QStringLiteral(u"分组框1"));
  // The design's places; the panel is taller where its rows need it, the tabs 8 pixels below.
  EXPECT_EQ(info->mapTo(area, QPoint()), QPoint(297, 0));
  EXPECT_EQ(info->width(), 455);
  EXPECT_GE(info->height(), 200);
  QWidget* tabs = window_.mainTabs();
  // The tabs follow the panel's real height: a panel 200 tall puts the tabs at y 208.
  EXPECT_EQ(QRect(tabs->mapTo(area, QPoint()), tabs->size()),
            QRect(297, info->height() + 8, 455, 216));
  QStringList pages;
  // Collects the page captions so all eight pages are compared in order.
  for (int i = 0; i < window_.mainTabs()->count(); ++i) pages << window_.mainTabs()->tabText(i);
  EXPECT_EQ(pages, (QStringList{QStringLiteral(u"装备"), QStringLiteral(u"背包"),
                                QStringLiteral(u"伙伴"), QStringLiteral(u"奇术"),
                                QStringLiteral(u"任务"), QStringLiteral(u"药园"),
                                QStringLiteral(u"其他"), QStringLiteral(u"喊话")}));
}

TEST_F(MainWindowMenusTest, PanelAndPageControlsAtTheirPlaces) {
  QWidget* panel = window_.infoPanel();
  // The rows start below the group's title: all of them lower by as much as the first.
  const int shift = std::max(0, panel->contentsRect().top() - 16);
  const struct {
    const char16_t* name;
    QRect place;
    const char16_t* text;  // nullptr: a board
  } controls[] = {
      {u"透明标签1", {8, 16, 59, 160},
       u"昵    称：\n\n等    级：\n\n经    验：\n\n生    命：\n\n体    力：\n\n元    宝：\n\n铜    钱："},
      {u"基本标签1", {67, 16, 117, 47}, u"-\n\n-\n\n\n"},
      {u"经验画板", {67, 63, 113, 16}, nullptr},
      {u"生命画板", {67, 86, 113, 16}, nullptr},
      {u"体力画板", {67, 109, 113, 16}, nullptr},
      {u"基本标签2", {67, 137, 116, 48}, u"-\n\n-\n\n\n"},
      {u"透明标签3", {184, 16, 64, 160},
       u"排    名：\n\n战    力：\n\n声    望：\n\n阅    历：\n\n伙    伴：\n\n成    就：\n\n挑战次数："},
      {u"基本标签3", {248, 16, 60, 168}, u"0\n\n0\n\n0\n\n0\n\n0/1\n\n0"},
      {u"透明标签2", {312, 16, 64, 160},
       u"练功时间：\n\n拦经时间：\n\n取经时间：\n\n竞技时间：\n\n神秘商人：\n\n战斗时间：\n\n仙旅时间："},
      {u"练功时间", {376, 16, 60, 16}, u"00:00:00"},
      {u"拦经时间", {376, 40, 60, 16}, u"00:00:00"},
      {u"取经时间", {376, 64, 60, 16}, u"00:00:00"},
      {u"竞技时间", {376, 87, 60, 16}, u"00:00:00"},
      {u"神秘时间", {376, 111, 60, 16}, u"00:00:00"},
      {u"战斗时间", {376, 135, 60, 16}, u"00:00:00"},
      {u"仙旅时间", {376, 158, 60, 16}, u"00:00:00"},
  };
  // Keeps the shifted place of every panel control for the overlap check that follows.
  QList<QRect> values;
  for (const auto& c : controls) {
    auto* w = panel->findChild<QWidget*>(QString::fromUtf16(c.name));
    ASSERT_NE(w, nullptr) << QString::fromUtf16(c.name).toStdString();
    EXPECT_EQ(w->geometry(), c.place.translated(0, shift))
        << QString::fromUtf16(c.name).toStdString();
    if (c.text) {
      // Entries with text are taken to be labels; boards, whose text is nullptr, are only checked
      // for place.
      EXPECT_EQ(static_cast<QLabel*>(w)->text(), QString::fromUtf16(c.text));
    }
    values << c.place.translated(0, shift);
  }
  // The cycle box with its caption covers none of them.
  for (const char16_t* name : {u"周期框", u"周期标签", u"周期单位标签"}) {
    // Each of the cycle box and its two labels must overlap none of the panel's rows; a failure
    // prints the position of the row it overlaps.
    auto* w = panel->findChild<QWidget*>(QString::fromUtf16(name));
    ASSERT_NE(w, nullptr);
    for (const QRect& r : values) EXPECT_FALSE(w->geometry().intersects(r)) << r.x() << "," << r.y();
  }

  QTabWidget* tabs = window_.mainTabs();
  const struct {
    int page;
    const char16_t* name;
    QRect place;
    const char16_t* caption;
  } page_controls[] = {
      {0, u"伙伴框", {7, 32, 104, 20}, nullptr},      {0, u"装备按钮", {112, 30, 48, 24}, u"查看"},
      {0, u"强化按钮", {400, 30, 48, 24}, u"强化"},   {0, u"装备_列表框", {8, 56, 440, 152}, nullptr},
      {1, u"查看按钮", {8, 30, 48, 24}, u"查看"},     {1, u"背包按钮", {57, 30, 48, 24}, u"整理"},
      {1, u"背包画板", {120, 33, 113, 16}, nullptr},  {1, u"出售按钮", {400, 30, 48, 24}, u"出售"},
      {1, u"背包_列表框", {8, 56, 440, 152}, nullptr}, {2, u"伙伴按钮", {8, 30, 48, 24}, u"刷新"},
      {2, u"伙伴_列表框", {8, 56, 440, 152}, nullptr}, {3, u"奇术按钮", {8, 30, 48, 24}, u"刷新"},
      {3, u"奇术升级按钮", {56, 30, 48, 24}, u"升级"}, {3, u"奇术_列表框", {8, 56, 440, 152}, nullptr},
      {5, u"药园按钮", {8, 30, 48, 24}, u"查看"},     {5, u"药园伙伴框", {256, 32, 104, 20}, nullptr},
      {5, u"种植按钮", {399, 30, 40, 24}, u"种植"},   {5, u"药园_列表框", {8, 56, 440, 152}, nullptr},
  };
  for (const auto& c : page_controls) {
    // The page is made current and events are processed so it is laid out before its controls are
    // mapped into the tab widget's coordinates.
    tabs->setCurrentIndex(c.page);
    QApplication::processEvents();
    auto* w = tabs->widget(c.page)->findChild<QWidget*>(QString::fromUtf16(c.name));
    ASSERT_NE(w, nullptr) << QString::fromUtf16(c.name).toStdString();
    EXPECT_EQ(QRect(w->mapTo(tabs, QPoint()), w->size()), c.place)
        << QString::fromUtf16(c.name).toStdString();
    if (c.caption) {
      EXPECT_EQ(static_cast<QPushButton*>(w)->text(), QString::fromUtf16(c.caption));
    }
  }

  // Header captions and designed widths for each page's list, in column order.
  const struct {
    const char16_t* name;
    std::vector<std::pair<const char16_t*, int>> columns;
  } lists[] = {
      {u"奇术_列表框", {{u"序号", 50}, {u"名称", 100}, {u"类别", 60}, {u"等级", 50}, {u"人物等级", 60}, {u"阅历", 60}}},
      {u"装备_列表框", {{u"序号", 50}, {u"物品名称", 120}, {u"类别", 60}, {u"品质", 60}, {u"强化等级", 60}}},
      {u"背包_列表框", {{u"序号", 50}, {u"物品名称", 110}, {u"类别", 80}, {u"数量", 50}, {u"品质", 50}, {u"强化等级", 60}}},
      {u"伙伴_列表框", {{u"序号", 50}, {u"名称", 100}, {u"职业", 50}, {u"等级", 50}, {u"经验", 150}}},
      {u"药园_列表框", {{u"序号", 50}, {u"伙伴", 60}, {u"等级", 50}, {u"类别", 50}, {u"状态", 50}, {u"时间", 160}}},
  };
  for (const auto& l : lists) {
    auto* list = Find<QTreeWidget>(QString::fromUtf16(l.name));
    ASSERT_NE(list, nullptr);
    // The list's page is made current so its header has been sized to the real viewport before
    // widths are read.
    tabs->setCurrentWidget(list->parentWidget());
    QApplication::processEvents();
    ASSERT_EQ(list->columnCount(), static_cast<int>(l.columns.size()));
    const int last = list->columnCount() - 1;
    for (int i = 0; i < list->columnCount(); ++i) {
      EXPECT_EQ(list->headerItem()->text(i), QString::fromUtf16(l.columns[static_cast<size_t>(i)].first));
      // The last column at least as wide as designed, on to the list's edge: no blank strip.
      if (i == last)
        EXPECT_GE(list->header()->sectionSize(i), l.columns[static_cast<size_t>(i)].second);
      else
        EXPECT_EQ(list->header()->sectionSize(i), l.columns[static_cast<size_t>(i)].second);
    }
    // The sections together must cover the viewport exactly, with nothing left over and nothing
    // overflowing.
    EXPECT_EQ(list->header()->length(), list->viewport()->width())
        << QString::fromUtf16(l.name).toStdString();
  }
}

TEST_F(MainWindowMenusTest, WorkCommandsOverTheRunStates) {
  // No row: no menu, so no command.
  EXPECT_FALSE(window_.OnAccountListRightClick(QPoint(10, 10)));
  AccountSession& s = Add("10001");
  // Each case gives a row state before the command, the command, and the expected state, time
  // text, link state and number of timer passes.
  const struct {
    const char8_t* before;
    const char16_t* command;
    const char8_t* state;
    const char* time;
    const char* link;
    int passes;
  } cases[] = {
      {u8"暂停运行", u"开始工作", u8"正常运行", "", "on", 1},
      {u8"停止工作", u"开始工作", u8"正常运行", "", "on", 1},
      {u8"离线托管", u"开始工作", u8"离线托管", "77", "kept", 0},  // "请先停止托管"
      {u8"正常运行", u"开始工作", u8"正常运行", "77", "kept", 0},
      {u8"连接断开", u"暂停工作", u8"暂停运行", "180", "off", 0},
      {u8"正常运行", u"暂停工作", u8"暂停运行", "180", "off", 0},
      {u8"暂停运行", u"停止工作", u8"停止工作", "0", "off", 0},
      {u8"离线托管", u"停止工作", u8"离线托管", "77", "kept", 0},
  };
  // Every case first sets the time to "77" and the link to "kept", so any change shows what the
  // command did. Starting work on a paused row gives a running state, an empty time, link "on" and
  // one pass. Pausing gives "180" and "off", and stopping gives "0". A hosting row keeps "77" and
  // "kept" for both start and stop.
  for (const auto& c : cases) {
    SetRowState(1, Gbk(c.before));
    SetRowTime(1, "77");
    s.connection.link_state = "kept";
    passes_ = 0;
    Choose(1, c.command);
    // The starting state is streamed so a failing case can be told apart.
    EXPECT_EQ(RowState(1), Gbk(c.state)) << reinterpret_cast<const char*>(c.before);
    EXPECT_EQ(RowTime(1), c.time);
    EXPECT_EQ(s.connection.link_state, c.link);
    EXPECT_EQ(passes_, c.passes);
  }

  // A disconnected row takes auto-reconnect from the file, or on by default without one.
  for (const char8_t* in_file : {u8"假", static_cast<const char8_t*>(nullptr)}) {
    if (in_file) {
      // The saved file is written first, so the single key written next has a file with the other
      // settings around it.
      ASSERT_EQ(SaveAccountSettings(s), 1);
      ASSERT_TRUE(WriteProfileString(AccountSettingsFilePath(s), Gbk(u8"基本设置"),
                                     Gbk(u8"自动重连"), Gbk(in_file)));
    } else {
      QFile::remove(AccountSettingsFilePath(s));
    }
    s.settings.auto_reconnect = in_file ? 1 : 0;
    SetRowState(1, kRunStateDisconnected);
    Choose(1, u"开始工作");
    EXPECT_EQ(s.settings.auto_reconnect, in_file ? 0 : 1);
    // Starting a disconnected row must not leave a socket open.
    EXPECT_FALSE(s.connection.socket);
  }
}

// The command acts on the row it was opened for, even when another row became current since.
TEST_F(MainWindowMenusTest, MenuKeepsTheSessionItWasOpenedFor) {
  Add("10001");
  Add("10002");
  // The menu is opened for row 1, then the current row moves to row 2 before the command is
  // chosen.
  AccountListRows().SetCurrentRow(0);
  ASSERT_TRUE(window_.OnAccountListRightClick(QPoint(10, 10)));
  AccountListRows().SetCurrentRow(1);  // a login finishing meanwhile
  MenuAction(u"停止工作")->trigger();
  window_.accountMenu()->hide();
  EXPECT_EQ(RowState(1), Gbk(u8"停止工作"));
  // Row 2 keeps the state a new row starts in.
  EXPECT_EQ(RowState(2), Gbk(u8"暂停运行"));

  // Gone meanwhile: nothing.
  AccountListRows().SetCurrentRow(0);
  ASSERT_TRUE(window_.OnAccountListRightClick(QPoint(10, 10)));
  // The session is marked removed between opening the menu and choosing the command. Starting work
  // then changes neither the row nor the pass count.
  g_sessions[0]->removed = true;
  MenuAction(u"开始工作")->trigger();
  window_.accountMenu()->hide();
  EXPECT_EQ(RowState(1), Gbk(u8"停止工作"));
  EXPECT_EQ(passes_, 0);
}

TEST_F(MainWindowMenusTest, HostingItemsFollowTheRowAndTheServerList) {
  Add("10001");
  // Without a hosting server listed the two items stay out of sight.
  ASSERT_TRUE(window_.OnAccountListRightClick(QPoint(10, 10)));
  for (QAction* a : {window_.hostToServerAction(), window_.stopHostingAction()}) {
    EXPECT_FALSE(a->isVisible());
  }
  window_.accountMenu()->hide();

  // Once a server is listed, both hosting entries are visible for every row state. Stop-hosting is
  // enabled only for a hosting row, and the hosting button is enabled only for a stopped row.
  // Host-to-server is disabled in all five cases, and the hosting button itself stays hidden.
  window_.hostingServerBox()->addItem(QStringLiteral("s1"), 1);
  const struct {
    const char8_t* state;
    bool stop_hosting;
    bool hosting_button;
  } cases[] = {{u8"离线托管", true, false}, {u8"停止工作", false, true},
               {u8"正常运行", false, false}, {u8"暂停运行", false, false},
               {u8"连接断开", false, false}};
  for (const auto& c : cases) {
    SetRowState(1, Gbk(c.state));
    ASSERT_TRUE(window_.OnAccountListRightClick(QPoint(10, 10)));
    EXPECT_TRUE(window_.stopHostingAction()->isVisible());
    EXPECT_TRUE(window_.hostToServerAction()->isVisible());
    EXPECT_EQ(window_.stopHostingAction()->isEnabled(), c.stop_hosting);
    EXPECT_EQ(window_.hostingButton()->isEnabled(), c.hosting_button);
    EXPECT_FALSE(window_.hostToServerAction()->isEnabled());
    window_.accountMenu()->hide();
  }
  EXPECT_FALSE(window_.hostingButton()->isVisible());
}

TEST_F(MainWindowMenusTest, RowChangeAndSettings) {
  RecordingMessageBoxes boxes;
  int opened = 0;
  int32_t opened_for = -1;
  // Records how often the settings window is opened and which account was selected at that moment.
  g_open_settings_window = [&](MainWindow&) {
    ++opened;
    opened_for = g_selected_account;
  };
  // With no rows, the settings button shows an information box and opens nothing.
  Find<QPushButton>(QStringLiteral(u"设置按钮"))->click();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, Gbk(u8"请选择帐号"));
  EXPECT_EQ(boxes.shown[0].title, Gbk(u8"提示"));
  EXPECT_EQ(boxes.shown[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(opened, 0);

  Add("10001");
  Add("10002");
  SetRowState(1, kRunStateStopped);
  g_selected_account = 2;
  // Moving the current row leaves g_selected_account at 2. The hosting button, by contrast,
  // follows the current row's state: enabled on the stopped row 1, disabled on row 2.
  AccountListRows().SetCurrentRow(0);
  EXPECT_EQ(g_selected_account, 2);
  EXPECT_TRUE(window_.hostingButton()->isEnabled());
  AccountListRows().SetCurrentRow(1);
  EXPECT_FALSE(window_.hostingButton()->isEnabled());

  AccountListRows().SetCurrentRow(0);
  // The button opens settings for the current row, 1, not for the account that was selected. The
  // menu-bar handler uses g_selected_account as set, 2, and the row's context entry opens settings
  // for its own row.
  Find<QPushButton>(QStringLiteral(u"设置按钮"))->click();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(opened_for, 1);
  g_selected_account = 2;
  window_.OnSettingsMenu();
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(opened_for, 2);
  Choose(1, u"设置");
  EXPECT_EQ(opened_for, 1);

  // A line is put in the log first, so the clear button has something to empty.
  window_.logBox()->appendPlainText(QStringLiteral("x"));
  Find<QPushButton>(QStringLiteral(u"清空日志按钮"))->click();
  EXPECT_TRUE(window_.logBox()->toPlainText().isEmpty());
}

TEST_F(MainWindowMenusTest, ClosingAsksAndExitDoesNot) {
  {
    // When the question is answered Cancel, close returns false, the window stays shown and
    // quitting is not set. Exactly one OK/Cancel question is asked.
    RecordingMessageBoxes boxes(MessageAnswer::kCancel);
    EXPECT_FALSE(window_.close());
    EXPECT_TRUE(window_.isVisible());
    EXPECT_FALSE(IsQuitting());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, Gbk(u8"确定要退出吗？"));
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::kQuestion);
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::kOkCancel);
  }
  {
    // When the question is answered OK, the window closes and quitting is set. The flag is cleared
    // again for the next block.
    RecordingMessageBoxes boxes(MessageAnswer::kOk);
    EXPECT_TRUE(window_.close());
    EXPECT_TRUE(IsQuitting());
    SetQuitting(false);
  }
  {
    // The window is shown again because the accepted close hid it. The exit entry quits without
    // asking, even with a recorder that would answer Cancel.
    window_.show();
    RecordingMessageBoxes boxes(MessageAnswer::kCancel);
    window_.findChild<QAction*>(QStringLiteral(u"退出Velmora"))->trigger();
    EXPECT_TRUE(IsQuitting());
    EXPECT_TRUE(boxes.shown.empty());
  }
}

// A second close while the question is open is not asked again.
TEST_F(MainWindowMenusTest, SecondCloseWhileAskingAsksNothing) {
  int asked = 0;
  // The presenter closes the window again while the first question is still being answered. The
  // count shows the nested close asked nothing, and the Cancel answer keeps the window shown.
  MessageBox::SetPresenter([&](const MessageRequest&) {
    ++asked;
    if (asked == 1) window_.close();
    return MessageAnswer::kCancel;
  });
  window_.close();
  // The presenter is cleared so later tests do not reuse this one.
  MessageBox::SetPresenter(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window_.isVisible());
}

TEST_F(MainWindowMenusTest, GaugesDrawTheirShare) {
  AccountInfoPanel* panel = window_.infoPanel();
  // At 8 points the caption starts at (8, 1) on the board.
  QFont font = panel->staminaBoard()->font();
  font.setPointSize(8);
  panel->staminaBoard()->setFont(font);
  EXPECT_EQ(GaugeCaptionOrigin(*panel->staminaBoard()), QPoint(8, 1));

  // The bar's width: the last column whose bottom row is coloured.
  auto bar_width = [](const GaugeBoard& board) {
    const QImage& image = board.picture();
    int width = 0;
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, image.height() - 1)) != 0) width = x + 1;
    }
    return width;
  };
  // The boards are 113 wide by the panel's design. For 150 of 200, 113 × 150 / 200 is 84.75, drawn
  // as 84. A value over the maximum fills the board, and a zero maximum or a negative value draws
  // nothing. 2147483648 over 1 still fills the board rather than wrapping to an empty bar.
  const struct {
    int64_t value, maximum;
    int width;
    const char* caption;
  } cases[] = {{150, 200, 84, "150/200"}, {250, 200, 113, "250/200"}, {5, 0, 0, "5/0"},
               {0, 0, 0, "0/0"},          {-3, 10, 0, "-3/10"},       {2147483648LL, 1, 113, ""}};
  for (const auto& c : cases) {
    DrawGauge(*panel->staminaBoard(), c.value, c.maximum, "", 2);
    EXPECT_EQ(bar_width(*panel->staminaBoard()), c.width) << c.value << "/" << c.maximum;
  }
  // The bars' colours by hue: gold, yellow-green, green, red.
  const struct {
    int picture;
    int low, high;
  } hues[] = {{0, 35, 55}, {2, 65, 90}, {4, 110, 130}, {12, -1, 5}};
  // A sample pixel of each picture must fall in the hue range and be strongly saturated. The
  // saturation check also rules out a grey pixel, whose hue would read as -1.
  for (const auto& h : hues) {
    const QColor c = GaugePicture(h.picture).pixelColor(10, 30).toHsv();
    EXPECT_GE(c.hsvHue(), h.low) << h.picture;
    EXPECT_LE(c.hsvHue(), h.high) << h.picture;
    EXPECT_GT(c.hsvSaturation(), 200) << h.picture;
  }

  // The panel's coins and experience keep their 64 bits.
  AccountSession s;
  // The coins line splits at ten thousand: 12345678901234 is 1234567890 × 10000 + 1234.
  s.player.coins = 12345678901234;
  s.player.experience = 5000000000;
  s.player.max_experience = 1000;
  s.player.health = 10;
  s.player.max_health = 10;
  s.player.power = 150;
  ShowAccountInfo(s);
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral(u"基本标签2"))->text(),
            QStringLiteral(u"0\n\n1234567890万1234\n\n"));
  // Experience of 5000000000 over 1000 fills the bar. Stamina at 150 draws the same 84 columns as
  // the 150/200 case.
  EXPECT_EQ(bar_width(*panel->experienceBoard()), 113);
  EXPECT_EQ(bar_width(*panel->lifeBoard()), 113);
  EXPECT_EQ(bar_width(*panel->staminaBoard()), 84);
}

// A caption too long for its board is drawn whole: first from the board's left edge, then smaller.
TEST_F(MainWindowMenusTest, GaugeCaptionsShowWhole) {
  GaugeBoard* board = window_.infoPanel()->experienceBoard();
  const QFont design = board->font();
  // as_designed says whether the caption fits at the design's indent in the board's own font; only
  // the first, short caption does.
  const struct {
    const char16_t* caption;
    bool as_designed;  // at the design's indent in the board's own font
  } cases[] = {{u"150/200", true},
               {u"3456789/5000000", false},
               {u"2147483647/2147483647", false},
               {u"9223372036854775807/9223372036854775807", false}};
  for (const auto& c : cases) {
    const QString caption = QString::fromUtf16(c.caption);
    const GaugeCaptionPlace place = PlaceGaugeCaption(*board, caption);
    // The room is measured from the chosen origin to the board's right edge, so a caption moved to
    // the left edge gains the indent back.
    const int room = board->width() - place.origin.x();
    // The fit at the design's place is measured here on its own, so the table's as_designed flags
    // are checked rather than assumed.
    const bool designed_fits = QFontMetrics(design).horizontalAdvance(caption) <=
                               board->width() - GaugeCaptionOrigin(*board).x();
    EXPECT_EQ(designed_fits, c.as_designed) << caption.toStdString();
    if (c.as_designed) {
      EXPECT_EQ(place.origin, GaugeCaptionOrigin(*board));
      EXPECT_EQ(place.font, design);
    }
    // Whole, unless even the smallest size cannot hold it (64-bit values at both ends).
    const bool fits = QFontMetrics(place.font).horizontalAdvance(caption) <= room;
    EXPECT_TRUE(fits || (caption.size() > 30 && place.font.pointSizeF() == 5.0))
        << caption.toStdString();
  }
}

}  // namespace

namespace {

TEST_F(MainWindowMenusTest, PagesShowHandFilledSessions) {
  // The type table maps type 1 to a category name; the other items use type 7.
  g_game_data.types = ParseJson(Gbk(u8R"({"1":["武器"]})"));
  AccountSession s;
  s.player.pack_size = 48;
  s.player.main_role_id = 1;
  // After ShowBackpack, the items and the list rows are in order of position. The two items at
  // position 2 (ids 1 and 3) come first in their original order, then id 0 at position 5. Ids 4 to
  // 11 at position 7 follow, and id 2 at 9 comes last.
  const int32_t places[] = {5, 2, 9, 2, 7, 7, 7, 7, 7, 7, 7, 7};
  for (size_t i = 0; i < 12; ++i) {
    ItemEntry item;
    item.pack_position = places[i];
    item.entry_id = static_cast<int32_t>(i);
    item.item_type = i == 0 ? 1 : 7;
    s.pack_items.push_back(item);
  }
  ShowBackpack(s);
  auto* pack = Find<QTreeWidget>(QStringLiteral(u"背包_列表框"));
  ASSERT_EQ(pack->topLevelItemCount(), 12);
  const int ids[] = {1, 3, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pack->topLevelItem(i)->data(0, Qt::UserRole).toInt(), ids[i]);
    EXPECT_EQ(s.pack_items[static_cast<size_t>(i)].entry_id, ids[i]);
  }
  // The item with type 1 shows that type's category and "--" in column 4, while a type 7 item
  // leaves column 4 empty.
  EXPECT_EQ(pack->topLevelItem(2)->text(2), QStringLiteral(u"武器"));
  EXPECT_EQ(pack->topLevelItem(2)->text(4), QStringLiteral("--"));
  EXPECT_EQ(pack->topLevelItem(3)->text(4), QString());
  // A quarter of the board for 12 of 48.
  auto* board = Find<GaugeBoard>(QStringLiteral(u"背包画板"));
  int width = 0;
  for (int x = 0; x < board->picture().width(); ++x) {
    if (qAlpha(board->picture().pixel(x, board->height() - 1)) != 0) width = x + 1;
  }
  // 12 of 48 gives 113 × 12 / 48 = 28.25 columns, drawn as 28, which equals 113 / 4.
  EXPECT_EQ(width, 113 / 4);

  s.roles.resize(3);
  const char* names[] = {"main", "p1", "p2"};
  for (int i = 0; i < 3; ++i) {
    s.roles[static_cast<size_t>(i)].role_id = i + 1;
    s.roles[static_cast<size_t>(i)].name = names[i];
    s.roles[static_cast<size_t>(i)].level = 10 * (i + 1);
  }
  // The partner box lists all three roles with the first current. The herb-garden box leaves out
  // role id 1, the main role, and selects p1 with its role id as data.
  ShowPartnerList(s);
  auto* roles = Find<QComboBox>(QStringLiteral(u"伙伴框"));
  auto* herb_partners = Find<QComboBox>(QStringLiteral(u"药园伙伴框"));
  EXPECT_EQ(roles->count(), 3);
  EXPECT_EQ(roles->currentIndex(), 0);
  ASSERT_EQ(herb_partners->count(), 2);
  EXPECT_EQ(herb_partners->currentText(), QStringLiteral("p1-Lv.20"));
  EXPECT_EQ(herb_partners->currentData().toInt(), 2);

  s.farmlands.resize(1);
  // 3725 seconds is 1 hour, 2 minutes and 5 seconds, shown as "01:02:05" in the time column.
  s.farmlands[0].seconds_left = 3725;
  ShowHerbGarden(s);
  EXPECT_EQ(Find<QTreeWidget>(QStringLiteral(u"药园_列表框"))->topLevelItem(0)->text(5),
            QStringLiteral("01:02:05"));
  // The game data is reset so later tests do not see the type table.
  g_game_data = GameData();
}

}  // namespace
