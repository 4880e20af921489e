/*
 * Tests the main window's start-up, its timers and its quest page, with each fixture setting up
 * the globals and hooks it needs and clearing them again. StartUpTest gives each test its own run
 * directory and current directory and sets up the globals around it. The start-up tests then call
 * OnMainWindowCreated directly or queue it in the event loop, and use the g_start_up_windows.about
 * hook to see what the last step finds. MainWindowTimers finds the window's four QTimers by object
 * name and drives them through the g_main_timer_ticks hooks. QuestPageTest adds one selected
 * session and installs a request sink that answers each request at once, so the quest buttons'
 * fibers finish without a server.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QStatusBar>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program_globals.h"
#include "core/account_list.h"
#include "core/app_record.h"
#include "core/game_data.h"
#include "core/main_timers.h"
#include "core/panel_refresh.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "platform/fiber.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "ui/account_list_view.h"
#include "ui/main_window.h"
#include "ui/start_up.h"

namespace {

// Builds the expected texts from UTF-16 literals, so Chinese cells and captions compare as QString
// without passing through any narrow encoding.
QStringList Texts(std::initializer_list<const char16_t*> texts) {
  QStringList list;
  for (const char16_t* t : texts) list << QString::fromUtf16(t);
  return list;
}

// A game data file with the resource address and one quest.
std::string GameDataFile() {
  // The text goes through Gbk, and the test later compares the parsed quest name with Gbk of the
  // same literal, so both sides use one encoding; lines end in \r\n.
  return Gbk(u8"_clientUrl:String = \"http://res.example/\";\r\n"
             u8"public static var Quests:Object = {101:[\"主线任务\",0,0,0,0,0,0,0,0,1500,300]};\r\n");
}

// Start-up runs in a run directory and a current directory of its own.
class StartUpTest : public ::testing::Test {
 protected:
  // current_ already exists when the body runs, so the process can move into it; the old path is
  // kept for the destructor to return to.
  StartUpTest() : old_current_(QDir::currentPath()) {
    QDir::setCurrent(current_.path());
    InitGlobals();
  }
  // The about hook is cleared first, because a test's lambda captures that test's locals by
  // reference and must not outlive them; only then are the globals freed and the old directory
  // restored.
  ~StartUpTest() override {
    g_start_up_windows = StartUpWindows();
    FreeGlobals();
    QDir::setCurrent(old_current_);
  }

  // Writes an INI section WEBNAME whose WEBLIST value is the bar-separated list as given; the
  // result is false when the atomic write fails, which callers assert on.
  static bool WriteHostingList(const QString& folder, std::string_view list) {
    return WriteFileAtomically(QDir(folder).filePath(QStringLiteral("DODozove.ini")),
                               "[WEBNAME]\r\nWEBLIST=" + std::string(list) + "\r\n");
  }

  ScopedRunDirectory run_dir_;
  QTemporaryDir current_;
  QString old_current_;
};

// The bottom panel in the place of the advertisement group box, and the window's client area
// ending with the status bar right under it: no empty band between the two.
void ExpectFolded(MainWindow& window) {
  EXPECT_EQ(window.width(), MainWindow::kDesignWidth);
  EXPECT_EQ(window.bottomPanel()->y(), window.adGroupBox()->y());
  // The panel's geometry is offset by the menu bar's height here, and bottom() + 1 is the first
  // row under the panel; e.g. a 25-pixel menu bar and a panel bottom of 600 give 626.
  const int panel_bottom = window.menuBar()->sizeHint().height() +
                           window.bottomPanel()->geometry().bottom() + 1;
  // Continuing the example, a 650-pixel window with a 22-pixel status bar leaves a band of 2,
  // inside the allowed 0 to 4.
  const int band = window.height() - window.statusBar()->sizeHint().height() - panel_bottom;
  EXPECT_GE(band, 0);
  EXPECT_LE(band, 4);
}

TEST_F(StartUpTest, RunsInOrderAndLeavesTheWindowReady) {
  // The game data goes into the run directory under the name start-up reads, and the hosting list
  // into the current directory.
  ASSERT_TRUE(WriteFileAtomically(RunDirPath({"Quorlib.dll"}), GameDataFile()));
  ASSERT_TRUE(WriteHostingList(current_.path(), "A|B|"));
  MainWindow window;
  window.show();

  // What the about window, shown last, finds of the rest of start-up.
  struct {
    int calls = 0;
    MainWindow* owner = nullptr;
    int height = 0;
    bool tables = false;
    QString style;
  } about;
  // The hook only copies what it sees, so the checks after start-up can show it ran once, last, on
  // this window, after the tables were loaded and the window reached its final height.
  g_start_up_windows.about = [&](MainWindow& owner) {
    ++about.calls;
    about.owner = &owner;
    about.height = owner.height();
    about.tables = g_game_data.quests.IsObject() && g_schema.IsObject();
    about.style = QApplication::style()->name();
  };
  // Called directly here, so all of start-up has finished when it returns.
  OnMainWindowCreated(window);

  ExpectFolded(window);
  EXPECT_TRUE(window.bottomPanel()->isVisible());
  EXPECT_TRUE(window.adGroupBox()->isHidden());
  EXPECT_TRUE(window.hostingPanel()->isHidden());
  // Three entries: entry 0 for no server, then A and B; the bar after B adds no empty entry.
  EXPECT_EQ(window.hostingServerBox()->count(), 3);

  EXPECT_EQ(g_app.version, "1.11 build 1202");
  EXPECT_EQ(g_app.portal_app_id, "100616996");
  EXPECT_EQ(g_app.game_code, "Vuze");
  EXPECT_EQ(g_app.service_url, "");
  EXPECT_EQ(g_app.hosting_key, "");
  EXPECT_EQ(g_app.download_url, "");

  EXPECT_TRUE(CheckProtocolTables().empty());
  EXPECT_TRUE(LookupAction("Mod_Quest_Base", "list_player_quest").found);
  EXPECT_EQ(g_game_data.client_url, "http://res.example/");
  EXPECT_EQ(JsonToText(g_game_data.quests.Member("101").At(0).get()), Gbk(u8"主线任务"));
  // The game data file was written, so the log must not carry the message about it missing.
  EXPECT_FALSE(window.logBox()->toPlainText().contains(QStringLiteral(u"缺少游戏数据文件")));

  EXPECT_EQ(about.calls, 1);
  EXPECT_EQ(about.owner, &window);
  EXPECT_EQ(about.height, window.height());
  EXPECT_TRUE(about.tables);
  // Compared in lower case, so only the style name matters and not how it is capitalised.
  EXPECT_EQ(about.style.toLower(), QStringLiteral("fusion"));
}

TEST_F(StartUpTest, HostingServerBoxTakesTheNamesOfTheCurrentDirectory) {
  using Items = std::vector<std::pair<QString, int>>;
  // Item data is the 1-based position in the list: a bar at the end adds nothing, while two bars
  // in a row add an empty name that still takes a number, as the A||B case gives 1, 2, 3.
  const struct {
    const char* name;
    const char* list;  // nullptr: no file in the current directory
    bool in_run_directory;
    Items items;
  } cases[] = {
      {"each name followed by a bar", "A|B|", false, {{"A", 1}, {"B", 2}}},
      {"an empty name between two bars", "A||B", false, {{"A", 1}, {"", 2}, {"B", 3}}},
      {"no file", nullptr, false, {}},
      {"the file only in the run directory", "A|B|", true, {}},
  };
  for (const auto& c : cases) {
    // The file is removed from both places each round, so a file written by an earlier case cannot
    // feed a later one.
    QFile::remove(QDir(current_.path()).filePath(QStringLiteral("DODozove.ini")));
    QFile::remove(QDir(run_dir_.path()).filePath(QStringLiteral("DODozove.ini")));
    if (c.list) {
      // When the list sits only in the run directory, start-up does not take it, so that case
      // expects just entry 0.
      ASSERT_TRUE(WriteHostingList(c.in_run_directory ? run_dir_.path() : current_.path(), c.list));
    }
    MainWindow window;
    window.show();
    OnMainWindowCreated(window);
    QComboBox* box = window.hostingServerBox();
    // Entry 0, which stands for no server, comes first whatever the file holds.
    ASSERT_EQ(box->count(), static_cast<int>(c.items.size()) + 1) << c.name;
    EXPECT_EQ(box->itemText(0), QStringLiteral(u"请选择您的服务器")) << c.name;
    EXPECT_EQ(box->itemData(0).toInt(), 0) << c.name;
    for (int i = 1; i < box->count(); ++i) {
      EXPECT_EQ(box->itemText(i), c.items[static_cast<size_t>(i - 1)].first) << c.name;
      EXPECT_EQ(box->itemData(i).toInt(), c.items[static_cast<size_t>(i - 1)].second) << c.name;
    }
    // Start-up goes on without the file.
    EXPECT_TRUE(window.adGroupBox()->isHidden()) << c.name;
    // The schema is loaded in every case, file or no file.
    EXPECT_TRUE(g_schema.IsObject()) << c.name;
  }
}

// As the program runs it: the globals, the window, start-up in the event loop, the end.
TEST_F(StartUpTest, ProgramStartsAndEndsCleanly) {
  // Starts at -1, so a run that never returns from exec cannot pass as 0.
  int code = -1;
  {
    MainWindow window;
    window.show();
    // Queued with 0 ms, so start-up runs inside QApplication::exec as in the program, not before
    // the loop starts.
    QTimer::singleShot(0, &window, [&window] { OnMainWindowCreated(window); });
    // The hook adds one session, then queues exit(0) so the hook returns before the loop ends;
    // that session is the one row the account list must show.
    g_start_up_windows.about = [](MainWindow&) {
      AccountSession s;
      s.connection.account_key = "10001";
      AddSession(s);
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    };
    // Ends a start-up that hangs; gone with the test.
    QTimer hang_guard;
    hang_guard.setSingleShot(true);
    // If start-up hangs, the guard ends the loop with 1 after five seconds and the code check
    // fails; the timer goes away at the end of the block.
    QObject::connect(&hang_guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hang_guard.start(5000);
    code = QApplication::exec();
    EXPECT_EQ(window.accountList()->model()->rowCount(), 1);
    // Quitting is set before the globals are freed, and the window is still alive, so the list
    // view can be seen emptying when the sessions go.
    SetQuitting(true);
    FreeGlobals();
    EXPECT_EQ(window.accountList()->model()->rowCount(), 0);
  }
  // Cleared again, so later tests do not run in the quitting state.
  SetQuitting(false);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(g_sessions.empty());
  EXPECT_FALSE(g_schema);
  EXPECT_TRUE(g_app.version.empty());
  EXPECT_FALSE(g_game_data.quests);
}

class MainWindowTimers : public ::testing::Test {
 protected:
  // The hooks are reset before window_ is destroyed, so no lambda capturing a finished test's
  // locals can still be reached from a timer.
  ~MainWindowTimers() override { g_main_timer_ticks = MainTimerTicks(); }
  MainWindow window_;
};

TEST_F(MainWindowTimers, CreatedWithTheirPeriods) {
  const struct {
    QString name;
    MainTimerId id;
    bool active;
    int period;
  } timers[] = {
      {QStringLiteral(u"执行时钟"), MainTimerId::kExecute, true, 1000},
      {QStringLiteral(u"跑秒时钟"), MainTimerId::kSecond, true, 1000},
      {QStringLiteral(u"五分时钟"), MainTimerId::kCycle, false, 0},
      {QStringLiteral(u"脉冲时钟"), MainTimerId::kPulse, true, 40000},
  };
  for (const auto& t : timers) {
    auto* timer = window_.findChild<QTimer*>(t.name);
    ASSERT_NE(timer, nullptr) << t.name.toStdString();
    EXPECT_EQ(timer->isActive(), t.active) << t.name.toStdString();
    EXPECT_EQ(MainTimerActive(t.id), t.active) << t.name.toStdString();
    if (t.active) {
      EXPECT_EQ(timer->interval(), t.period) << t.name.toStdString();
    }
  }
  // The automation cycle arms its idle timer through the core; never with 0 ms.
  ArmMainTimer(MainTimerId::kCycle, 0);
  auto* cycle = window_.findChild<QTimer*>(QStringLiteral(u"五分时钟"));
  EXPECT_TRUE(cycle->isActive());
  EXPECT_EQ(cycle->interval(), 1);
  StopMainTimer(MainTimerId::kCycle);
  EXPECT_FALSE(cycle->isActive());
}

TEST_F(MainWindowTimers, EachTickRunsItsRoutine) {
  const struct {
    QString name;
    // A pointer to a member lets one loop install each timer's hook.
    std::function<void()> MainTimerTicks::*tick;
  } timers[] = {
      {QStringLiteral(u"跑秒时钟"), &MainTimerTicks::second},
      {QStringLiteral(u"五分时钟"), &MainTimerTicks::cycle},
      {QStringLiteral(u"脉冲时钟"), &MainTimerTicks::pulse},
  };
  for (const auto& t : timers) {
    int runs = 0;
    // runs belongs to this round only, so the hook is replaced at the end of the round before runs
    // goes out of scope.
    g_main_timer_ticks.*t.tick = [&runs] { ++runs; };
    auto* timer = window_.findChild<QTimer*>(t.name);
    // The period is cut to 5 ms so the first tick comes well inside the 3000 ms wait.
    timer->start(5);
    EXPECT_TRUE(WaitPumpingUntil([&] { return runs > 0; }, 3000)) << t.name.toStdString();
    timer->stop();
    g_main_timer_ticks = MainTimerTicks();
  }
}

TEST_F(MainWindowTimers, ExecuteTimerRestsDuringItsTickAndComesBackToOneSecond) {
  auto* timer = window_.findChild<QTimer*>(QStringLiteral(u"执行时钟"));
  int runs = 0;
  int most_at_once = 0;
  int running = 0;
  bool active_during_tick = true;
  // running counts ticks in progress; because WaitPumping runs the event loop inside the tick, a
  // second tick started by the timer would push most_at_once to 2.
  g_main_timer_ticks.execute = [&] {
    ++runs;
    most_at_once = std::max(most_at_once, ++running);
    active_during_tick = timer->isActive();
    // A tick that waits: the timer must not start another one meanwhile.
    WaitPumping(50);
    --running;
  };
  timer->start(5);
  // Waits for the first tick to finish; the timer is back at 1000 ms by then, so no second tick
  // comes before the checks.
  ASSERT_TRUE(WaitPumpingUntil([&] { return runs > 0 && running == 0; }, 3000));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(most_at_once, 1);
  EXPECT_FALSE(active_during_tick);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
}

// Fills only the fields the quest list shows; all else keeps the defaults of QuestEntry.
QuestEntry Quest(int32_t id, int32_t state, int32_t type, const char* name) {
  QuestEntry q;
  q.quest_id = id;
  q.state = state;
  q.quest_type = type;
  q.name = name;
  return q;
}

// The quest page of the window with a listed, selected account whose requests are answered at
// once by a sink.
class QuestPageTest : public ::testing::Test {
 protected:
  QuestPageTest() : clock_(50) {
    LoadProtocolTables();
    // Only quest 301 has game data; its last two numbers, 80 and 9, are what its row shows as
    // experience and coins, while 302 and 201, having none, show 0 and 0.
    g_game_data.quests = ParseJson(R"({"301":[0,0,0,0,0,0,0,0,0,80,9]})");
    AccountSession s;
    s.connection.account_key = "10001";
    s.connection.host = "127.0.0.1";
    s.connection.link_state = "online";
    s.connection.player_id = "1";
    AddSession(s);
    // The selection is the 1-based number of the one session just added.
    g_selected_account = 1;
    // Every request counts as one sent frame and fills both quest lists at once; wait_countdown is
    // set to 0 and true is returned, so the routine goes on without waiting.
    SetRequestSinkForTests([this](AccountSession& session, const Bytes& frame) {
      ++sent_;
      (void)frame;
      session.available_quests = {Quest(201, 0, 2, "new")};
      session.quests = {Quest(301, 1, 1, "mine"), Quest(302, 2, 5, "done")};
      session.connection.wait_countdown = 0;
      return true;
    });
  }
  // The sink is removed before the sessions are released, so it cannot be called on a session
  // being freed.
  ~QuestPageTest() override {
    SetRequestSinkForTests(nullptr);
    ReleaseAllSessions();
    g_game_data = GameData();
  }

  // Reads the seven cells of one row, one per header column.
  QStringList Row(int i) const {
    QStringList texts;
    QTreeWidgetItem* item = window_->questList()->topLevelItem(i);
    for (int c = 0; c < 7; ++c) texts << item->text(c);
    return texts;
  }
  // Through to the end of the routine that the click started in its fiber.
  void Click(const QString& button) {
    window_->findChild<QPushButton*>(button)->click();
    // The click starts its routine in a fiber; the wait lasts until no fiber is live, with ten
    // seconds at most.
    ASSERT_TRUE(WaitPumpingUntil([] { return LiveFiberCount() == 0; }, 10000));
  }

  SteppingWaitClock clock_;
  int sent_ = 0;
  // Held by pointer so a test can destroy the window before the fixture ends.
  std::unique_ptr<MainWindow> window_ = std::make_unique<MainWindow>();
};

TEST_F(QuestPageTest, QuestListOnTheTaskPage) {
  QTabWidget* tabs = window_->mainTabs();
  ASSERT_EQ(tabs->objectName(), QStringLiteral(u"高级选择夹3"));
  const QStringList pages = Texts({u"装备", u"背包", u"伙伴", u"奇术", u"任务", u"药园", u"其他", u"喊话"});
  ASSERT_EQ(tabs->count(), pages.size());
  for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), pages[i]);

  QTreeWidget* list = window_->findChild<QTreeWidget*>(QStringLiteral(u"任务_列表框"));
  ASSERT_EQ(list, window_->questList());
  // Page 4 is the quest page, the fifth caption in pages.
  QWidget* page = tabs->widget(4);
  EXPECT_TRUE(page->isAncestorOf(list));
  const QStringList columns = Texts({u"序号", u"名称", u"类别", u"对话", u"经验", u"铜钱", u"状态"});
  ASSERT_EQ(list->columnCount(), columns.size());
  for (int i = 0; i < columns.size(); ++i) EXPECT_EQ(list->headerItem()->text(i), columns[i]);
  for (const auto& [name, caption] : {std::pair{u"已接任务按钮", u"已接任务"},
                                      std::pair{u"未接任务按钮", u"未接任务"}}) {
    auto* button = window_->findChild<QPushButton*>(QString::fromUtf16(name));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QString::fromUtf16(caption));
    EXPECT_TRUE(page->isAncestorOf(button));
  }
}

TEST_F(QuestPageTest, ButtonsFillTheListForTheSelectedAccount) {
  QTreeWidget* list = window_->questList();
  Click(QStringLiteral(u"已接任务按钮"));
  EXPECT_EQ(sent_, 1);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // Column 0 is the 1-based row number; type 1 shows as 主线 and state 1 as 未完; 302 has type 5,
  // shown as --, and state 2, shown as 完成.
  EXPECT_EQ(Row(0), Texts({u"1", u"mine", u"主线", u"否", u"80", u"9", u"未完"}));
  EXPECT_EQ(Row(1), Texts({u"2", u"done", u"--", u"否", u"0", u"0", u"完成"}));
  // The quest id lives in the item's UserRole data rather than in column 0.
  EXPECT_EQ(list->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 302);

  Click(QStringLiteral(u"未接任务按钮"));
  EXPECT_EQ(sent_, 2);
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // Type 2 shows as 支线 and state 0 as 可接.
  EXPECT_EQ(Row(0), Texts({u"1", u"new", u"支线", u"否", u"0", u"0", u"可接"}));
  EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 201);

  // Without a selected account a click sends nothing and leaves the list alone.
  g_selected_account = 0;
  Click(QStringLiteral(u"已接任务按钮"));
  EXPECT_EQ(sent_, 2);
  EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST_F(QuestPageTest, TheLoginsDataLoadShowsThePlayersQuests) {
  AccountSession& session = *g_sessions.front();
  session.quests = {Quest(301, 0, 3, "q")};
  FillAcceptedQuestList(session);
  ASSERT_EQ(window_->questList()->topLevelItemCount(), 1);
  // Type 3 shows as 日常, and the experience and coins come from the game data of 301.
  EXPECT_EQ(Row(0), Texts({u"1", u"q", u"日常", u"否", u"80", u"9", u"可接"}));
  session.quests.clear();
  FillAcceptedQuestList(session);
  EXPECT_EQ(window_->questList()->topLevelItemCount(), 0);

  // Without the window there is nothing to fill.
  window_.reset();
  session.quests = {Quest(301, 0, 3, "q")};
  // No expectations follow: with no window, both fills must simply return.
  FillAcceptedQuestList(session);
  FillReceivableQuestList(session);
}

}  // namespace
