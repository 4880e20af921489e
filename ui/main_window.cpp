/*
 * Builds the main window and links it to the rest of the program through global hooks. The
 * constructor lays out the fixed design places (account group, log box, information panel and tab
 * pages above; advertisement group and scrolling ticker below), then the menus, status bar, hot
 * key, tray icon, panel refreshers and timers. Work that waits on the game server or on a box runs
 * in fibers started with StartFiber. Callbacks that may outlive the window check a QPointer; those
 * capturing a bare this are cleared by the destructor. Quest-only mode and shouting each run one
 * pass at a time and restart their timer when the pass ends.
 */
#include "ui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>
#include <functional>

#include "automation/account_commands.h"
#include "automation/quest_lists.h"
#include "automation/quests.h"
#include "core/account_list.h"
#include "core/account_list_model.h"
#include "core/account_session.h"
#include "core/countdown_text.h"
#include "core/app_record.h"
#include "core/hot_key_choice.h"
#include "core/main_timers.h"
#include "core/panel_refresh.h"
#include "core/request_routine.h"
#include "core/session_ref.h"
#include "hosting/hosting_commands.h"
#include "hosting/hosting_link.h"
#include "login/account_manager_window.h"
#include "login/game_hand_over.h"
#include "login/login_browser_window.h"
#include "platform/fiber.h"
#include "platform/hot_key.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "ui/account_info_panel.h"
#include "ui/account_list_view.h"
#include "ui/activity_panel.h"
#include "ui/ad_ticker.h"
#include "ui/character_pages.h"
#include "ui/global_hot_key.h"
#include "ui/program_icon.h"
#include "ui/service_client.h"
#include "ui/start_up.h"
#include "ui/tray_icon.h"

namespace {

// The controls keep the places of the window's design; the areas that span the window follow
// its width.
class DesignArea : public QWidget {
 public:
  using QWidget::QWidget;
  // The widget's x becomes a margin on both sides: at x 6 in an area 803 wide, the widget is
  // resized to 791, keeping its height.
  void Span(QWidget* w) { spanning_.push_back(w); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    for (QWidget* w : spanning_) w->resize(width() - 2 * w->x(), w->height());
  }

 private:
  std::vector<QWidget*> spanning_;
};

constexpr int kAreaMargin = 6;
// Between the bottom panel and the status bar.
constexpr int kBottomGap = 2;
// The right column's places in the area under the menus.
const QRect kInfoPanelPlace(297, 0, 455, 200);
// Sits 8 pixels below the information panel's design bottom (0 + 200) and moves down with the
// panel when it grows.
const QRect kMainTabsPlace(297, 208, 455, 216);

// A label that runs a routine when the left button presses it.
class ClickLabel : public QLabel {
 public:
  ClickLabel(const QString& text, QWidget* parent, std::function<void()> on_press)
      : QLabel(text, parent), on_press_(std::move(on_press)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // The press also goes on to QLabel, so the label's own handling is kept.
    if (event->button() == Qt::LeftButton && on_press_) on_press_();
    QLabel::mousePressEvent(event);
  }

 private:
  std::function<void()> on_press_;
};

// A copy runs: a tick may install other routines.
void RunTick(const std::function<void()>& tick) {
  // Once the program is quitting no tick runs, and an empty routine is skipped.
  if (IsQuitting()) return;
  if (auto run = tick) run();
}

}  // namespace

// Set elsewhere; the menus that call these do nothing while they are empty.
std::function<void(MainWindow&)> g_open_settings_window;
std::function<void(MainWindow&)> g_open_debug_window;
// Defaults to RunQuestsUntil; OnQuestTimer calls whatever is stored here when each pass begins.
std::function<void(AccountSession&, const std::function<bool()>&)> g_quest_only_pass =
    RunQuestsUntil;

void EndProgram() {
  // First, so that every routine waiting on a reply gives up instead of going on.
  SetQuitting(true);
  // Waits are woken only after the flag is set, so each of them sees it when it wakes; quit then
  // ends the event loop.
  WakeWaits();
  QCoreApplication::quit();
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral(u"Velmora-[大话神仙]辅助"));
  setWindowIcon(ProgramIcon());
  auto* central = new DesignArea(this);
  QWidget* upper = BuildUpperArea(central);
  // The information panel may need more height than the design gives it at this font; what
  // lies below it moves down by as much.
  const int grown = info_panel_->height() - kInfoPanelPlace.height();
  // A panel 30 pixels taller than its 200-pixel place makes the window, and the upper area, 30
  // pixels taller than the design.
  resize(kDesignWidth, kDesignHeight + grown);
  upper->setGeometry(0, 0, kDesignWidth, kAdGroupTop + grown);
  central->Span(upper);
  BuildBottomAreas(central, grown);
  central->Span(ad_group_box_);
  central->Span(bottom_panel_);
  setCentralWidget(central);

  // The menus come after the areas: BuildAccountMenu connects hosting_button_, which
  // BuildAccountGroup created.
  BuildMenus();
  BuildAccountMenu();

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral(u"状态条1"));
  for (int i = 0; i < kStatusParts; ++i) {
    auto* part = new QLabel(status);
    part->setObjectName(QStringLiteral("status_part_%1").arg(i));
    // Texts from outside (the maker's service) show as they are, never as markup.
    part->setTextFormat(Qt::PlainText);
    // The last part takes its natural width and the others share the rest equally.
    status->addWidget(part, i == kStatusParts - 1 ? 0 : 1);
    status_parts_.push_back(part);
  }
  setStatusBar(status);

  // Log lines come to this window from here on; the destructor takes this back only if this window
  // is still the one set.
  SetLogBox(this);
  hot_key_ = std::make_unique<GlobalHotKey>();
  SetHotKeyRegistrar(hot_key_.get());
  connect(hot_key_.get(), &GlobalHotKey::Pressed, this, [this] { OnHotKeyPressed(); });
  UseTrayIcon(std::make_unique<SystemTrayIcon>());
  // The hook is global, so it checks that the window still exists before it acts.
  g_on_hot_key_released = [window = QPointer<MainWindow>(this)] {
    if (window) window->OnHotKeyReleased();
  };

  InstallRefreshers();
  BuildModeTimers();
  // A handler set earlier is kept; otherwise a page opens through the desktop's URL handler.
  if (!g_open_web_page) {
    g_open_web_page = [](std::string_view url) {
      QDesktopServices::openUrl(QUrl(TextToQString(url)));
    };
  }
  // Once an account is in game the hosting button and menu item become usable; both stay hidden
  // until hosting shows them.
  g_on_account_in_game = [window = QPointer<MainWindow>(this)] {
    if (!window) return;
    window->hosting_button_->setEnabled(true);
    window->host_to_server_action_->setEnabled(true);
  };

  // BuildTimers captures cycle_minutes_box_, which BuildUpperArea set.
  BuildTimers();
}

MainWindow::~MainWindow() {
  // Each of these captures a bare this, so each is cleared before the window goes and nothing
  // calls into freed memory.
  g_panel_refreshers.receivable_quest_list = nullptr;
  g_panel_refreshers.accepted_quest_list = nullptr;
  g_panel_refreshers.account_info = nullptr;
  g_panel_refreshers.world_boss_status = nullptr;
  g_panel_refreshers.multiple_mission_time = nullptr;
  g_panel_refreshers.heroes_war_time = nullptr;
  g_panel_refreshers.partner_list = nullptr;
  g_panel_refreshers.backpack = nullptr;
  g_panel_refreshers.equipment_list = nullptr;
  g_panel_refreshers.herb_garden = nullptr;
  g_panel_refreshers.research_list = nullptr;
  g_on_account_in_game = nullptr;
  g_on_hot_key_released = nullptr;
  g_hosting_entry_hooks = {};
  if (CurrentLogBox() == this) SetLogBox(nullptr);
  if (CurrentHotKeyRegistrar() == hot_key_.get()) SetHotKeyRegistrar(nullptr);
}

QWidget* MainWindow::BuildUpperArea(QWidget* parent) {
  auto* upper = new QWidget(parent);
  auto* left_column = new QWidget(upper);
  auto* left = new QVBoxLayout(left_column);
  left->addWidget(BuildAccountGroup());
  auto* log_row = new QHBoxLayout;
  write_log_file_check_ = new QCheckBox(QStringLiteral(u"写日志文件"), left_column);
  write_log_file_check_->setObjectName(QStringLiteral(u"写日志选择框"));
  log_row->addWidget(write_log_file_check_);
  log_row->addStretch(1);
  auto* clear_log = new QPushButton(QStringLiteral(u"清空日志"), left_column);
  clear_log->setObjectName(QStringLiteral(u"清空日志按钮"));
  connect(clear_log, &QPushButton::clicked, this, [this] { OnClearLogButton(); });
  log_row->addWidget(clear_log);
  left->addLayout(log_row);
  log_box_ = new QPlainTextEdit(left_column);
  log_box_->setObjectName(QStringLiteral(u"日志框"));
  log_box_->setReadOnly(true);
  log_box_->setMaximumBlockCount(kLogBoxMaxLines);
  left->addWidget(log_box_, 1);

  info_panel_ = new AccountInfoPanel(upper);
  // The panel gets its minimum height when that exceeds the design's 200, never less than the
  // design.
  info_panel_->setGeometry(kInfoPanelPlace.adjusted(
      0, 0, 0, std::max(0, info_panel_->minimumHeight() - kInfoPanelPlace.height())));
  const int grown = info_panel_->height() - kInfoPanelPlace.height();
  // The left column fills the width left of the panel (297 pixels) and the whole height of the
  // upper area.
  left_column->setGeometry(0, 0, kInfoPanelPlace.left(), kAdGroupTop + grown);
  cycle_minutes_box_ = info_panel_->cycleMinutesBox();
  QTabWidget* tabs = BuildMainTabs();
  tabs->setParent(upper);
  // The tabs move down by as much as the panel grew, keeping the 8-pixel gap.
  tabs->setGeometry(kMainTabsPlace.translated(0, grown));
  return upper;
}

QGroupBox* MainWindow::BuildAccountGroup() {
  auto* group = new QGroupBox(QStringLiteral(u"游戏帐号"));
  group->setObjectName(QStringLiteral(u"分组框2"));
  auto* layout = new QVBoxLayout(group);
  account_list_ = new AccountListView(group);
  connect(account_list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { OnAccountListRightClick(account_list_->viewport()->mapToGlobal(at)); });
  // Connected to the shared selection model, so the hosting button follows the current row however
  // it changes.
  connect(AccountListRows().Selection(), &QItemSelectionModel::currentChanged, this,
          [this] { OnAccountRowChanged(); });
  layout->addWidget(account_list_, 1);
  auto* buttons = new QHBoxLayout;
  auto add_button = [&](const char16_t* name, const char16_t* caption) {
    auto* button = new QPushButton(QString::fromUtf16(caption), group);
    button->setObjectName(QString::fromUtf16(name));
    buttons->addWidget(button);
    return button;
  };
  // Its commands belong to the hosting client; the design keeps it out of sight.
  hosting_button_ = add_button(u"托管按钮", u"离线托管");
  hosting_button_->setEnabled(false);
  hosting_button_->hide();
  connect(add_button(u"网页登录按钮", u"网页登录"), &QPushButton::clicked, this,
          [this] { OnWebLoginButton(); });
  connect(add_button(u"登录按钮", u"游戏登录"), &QPushButton::clicked, this,
          [this] { OnGameLoginButton(); });
  connect(add_button(u"设置按钮", u"挂机设置"), &QPushButton::clicked, this,
          [this] { OnSettingsButton(); });
  buttons->addStretch(1);
  layout->addLayout(buttons);
  auto* notes = new QHBoxLayout;
  // Too long for the column on one line: it breaks before the bracket, never inside it.
  auto* hint = new QLabel(QStringLiteral(u"说明：选择帐号，右键鼠标操作\n[开始、停止、暂停]"), group);
  hint->setObjectName(QStringLiteral(u"透明标签8"));
  notes->addWidget(hint, 1);
  hot_key_label_ = new QLabel(QStringLiteral(u"^-^"), group);
  hot_key_label_->setObjectName(QStringLiteral(u"热键标签"));
  notes->addWidget(hot_key_label_);
  layout->addLayout(notes);
  return group;
}

QTabWidget* MainWindow::BuildMainTabs() {
  main_tabs_ = new QTabWidget;
  main_tabs_->setObjectName(QStringLiteral(u"高级选择夹3"));
  character_pages_ = new CharacterPages(*main_tabs_, this);
  main_tabs_->addTab(character_pages_->page(CharacterPages::kEquipment), QStringLiteral(u"装备"));
  main_tabs_->addTab(character_pages_->page(CharacterPages::kBackpack), QStringLiteral(u"背包"));
  main_tabs_->addTab(character_pages_->page(CharacterPages::kPartners), QStringLiteral(u"伙伴"));
  main_tabs_->addTab(character_pages_->page(CharacterPages::kResearch), QStringLiteral(u"奇术"));
  main_tabs_->addTab(BuildQuestPage(), QStringLiteral(u"任务"));
  main_tabs_->addTab(character_pages_->page(CharacterPages::kHerbGarden), QStringLiteral(u"药园"));
  main_tabs_->addTab(BuildActivityPage(), QStringLiteral(u"其他"));
  main_tabs_->addTab(BuildShoutPage(), QStringLiteral(u"喊话"));
  return main_tabs_;
}

QWidget* MainWindow::BuildQuestPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  quest_list_ = new QTreeWidget(page);
  quest_list_->setObjectName(QStringLiteral(u"任务_列表框"));
  quest_list_->setHeaderLabels({QStringLiteral(u"序号"), QStringLiteral(u"名称"),
                                QStringLiteral(u"类别"), QStringLiteral(u"对话"),
                                QStringLiteral(u"经验"), QStringLiteral(u"铜钱"),
                                QStringLiteral(u"状态")});
  quest_list_->setRootIsDecorated(false);
  quest_list_->setUniformRowHeights(true);
  quest_list_->setAllColumnsShowFocus(true);
  quest_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  quest_list_->header()->setSectionsMovable(false);
  // Every column as wide as its title and texts, the name taking what is left, so that all
  // seven stay in view.
  quest_list_->header()->setStretchLastSection(false);
  quest_list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Column 1, the name, stretches; the others fit their contents.
  quest_list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  layout->addWidget(quest_list_, 1);

  auto* buttons = new QHBoxLayout;
  auto* accepted = new QPushButton(QStringLiteral(u"已接任务"), page);
  accepted->setObjectName(QStringLiteral(u"已接任务按钮"));
  // The lists are requested from the game server: the wait runs in a fiber of its own.
  connect(accepted, &QPushButton::clicked, this, [] { StartFiber(ShowAcceptedQuests); });
  auto* receivable = new QPushButton(QStringLiteral(u"未接任务"), page);
  receivable->setObjectName(QStringLiteral(u"未接任务按钮"));
  // Like the accepted list, the receivable list is requested from the server in its own fiber.
  connect(receivable, &QPushButton::clicked, this, [] { StartFiber(ShowReceivableQuests); });
  buttons->addWidget(accepted);
  buttons->addWidget(receivable);
  buttons->addStretch(1);
  quest_only_button_ = new QPushButton(QStringLiteral(u"专做任务"), page);
  quest_only_button_->setObjectName(QStringLiteral(u"做任务按钮"));
  connect(quest_only_button_, &QPushButton::clicked, this, [this] { OnQuestOnlyButton(); });
  buttons->addWidget(quest_only_button_);
  layout->addLayout(buttons);
  return page;
}

QWidget* MainWindow::BuildActivityPage() {
  activity_panel_ = new ActivityPanel(*main_tabs_);
  return activity_panel_;
}

QWidget* MainWindow::BuildShoutPage() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  layout->addWidget(new QLabel(QStringLiteral(u"喊话内容："), page), 0, 0);
  shout_text_box_ = new QLineEdit(page);
  shout_text_box_->setObjectName(QStringLiteral(u"喊话内容框"));
  layout->addWidget(shout_text_box_, 0, 1, 1, 3);
  layout->addWidget(new QLabel(QStringLiteral(u"喊话间隔："), page), 1, 0);
  // Sixty seconds by default. ShoutPeriodMs reads the box at each start and rearm, so an edit
  // takes effect at the next tick.
  shout_interval_box_ = new QLineEdit(QStringLiteral("60"), page);
  shout_interval_box_->setObjectName(QStringLiteral(u"喊话间隔框"));
  layout->addWidget(shout_interval_box_, 1, 1);
  layout->addWidget(new QLabel(QStringLiteral(u"秒"), page), 1, 2);
  shout_button_ = new QPushButton(QStringLiteral(u"开始喊话"), page);
  shout_button_->setObjectName(QStringLiteral(u"喊话按钮"));
  connect(shout_button_, &QPushButton::clicked, this, [this] { OnShoutButton(); });
  layout->addWidget(shout_button_, 1, 3);
  layout->setRowStretch(2, 1);
  return page;
}

void MainWindow::BuildModeTimers() {
  auto make = [this](const char16_t* name, void (MainWindow::*slot)()) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QString::fromUtf16(name));
    connect(timer, &QTimer::timeout, this, slot);
    return timer;
  };
  display_timer_ = make(u"秒时钟", &MainWindow::OnDisplayTimer);
  quest_timer_ = make(u"任务时钟", &MainWindow::OnQuestTimer);
  shout_timer_ = make(u"喊话时钟", &MainWindow::OnShoutTimer);
  // Only the display timer runs from the start; the quest and shout timers run only while their
  // modes are on.
  display_timer_->start(1000);
}

// Counts every countdown shown on the window down once a second: the herb garden's times in column
// 5 and the named activity labels. A herb time at 00:00:00 is blanked; a label at 00:00:00 is left
// as it is; labels not found are skipped.
void MainWindow::OnDisplayTimer() {
  if (auto* herbs = findChild<QTreeWidget*>(QStringLiteral(u"药园_列表框"))) {
    constexpr int kTimeColumn = 5;
    for (int r = 0; r < herbs->topLevelItemCount(); ++r) {
      QTreeWidgetItem* item = herbs->topLevelItem(r);
      const QString text = item->text(kTimeColumn);
      if (text.isEmpty()) continue;
      item->setText(kTimeColumn, text == QStringLiteral("00:00:00")
                                     ? QString()
                                     : TextToQString(StepCountdownText(QStringToText(text))));
    }
  }
  for (const char16_t* name : {u"练功时间", u"拦经时间", u"取经时间", u"竞技时间", u"神秘时间",
                               u"战斗时间", u"仙旅时间", u"BOSS时间", u"多人时间", u"群战时间"}) {
    auto* label = findChild<QLabel*>(QString::fromUtf16(name));
    if (!label || label->text().isEmpty() || label->text() == QStringLiteral("00:00:00")) continue;
    label->setText(TextToQString(StepCountdownText(QStringToText(label->text()))));
  }
}

void MainWindow::OnQuestOnlyButton() {
  // The caption holds the mode: any caption other than the start caption means quest-only mode is
  // on, so this click ends it.
  if (quest_only_button_->text() != QStringLiteral(u"专做任务")) {
    EndQuestOnlyMode();
    return;
  }
  std::shared_ptr<AccountSession> session = SharedSessionAt(g_selected_account);
  if (!session) return;
  // A hosted account is refused: the hosting server works on it.
  if (RowState(g_selected_account) == kRunStateHosted) {
    MessageBox::Show("请先停止托管", "提示", MessageIcon::kInformation);
    return;
  }
  const AccountSettings& settings = session->settings;
  // At least one quest kind must be chosen in the account's settings, or a pass would have nothing
  // to do.
  if (!settings.auto_main_quests && !settings.auto_side_quests && !settings.auto_elite_quests) {
    MessageBox::Show("在设置窗口里设置需要挂机的任务类型", "提示", MessageIcon::kInformation);
    return;
  }
  quest_only_button_->setText(QStringLiteral(u"停止任务"));
  // The row is marked stopped so the automation leaves the account to the quest passes;
  // EndQuestOnlyMode marks it running again.
  SetRowState(g_selected_account, kRunStateStopped);
  quest_session_ = session;
  // The first pass starts at once, not after a timer period.
  OnQuestTimer();
}

void MainWindow::EndQuestOnlyMode() {
  quest_only_button_->setText(QStringLiteral(u"专做任务"));
  quest_timer_->stop();
  // A pass under way gives the row back when it returns, so that it and the automation never
  // work on one account at once.
  if (quest_pass_running_) {
    quest_stop_requested_ = true;
    return;
  }
  std::shared_ptr<AccountSession> session = quest_session_.lock();
  quest_session_.reset();
  // IndexOfSession gives 0 for a session no longer listed, and a removed session is not looked up,
  // so neither row is touched.
  if (const int32_t row = session && !session->removed ? IndexOfSession(session) : 0) {
    SetRowState(row, kRunStateRunning);
  }
}

void MainWindow::OnQuestTimer() {
  // Driven by hand as a single shot: the timer stops here and restarts only when the pass ends, so
  // passes never overlap.
  quest_timer_->stop();
  if (quest_pass_running_) return;
  std::shared_ptr<AccountSession> session = quest_session_.lock();
  // The account went away since the last pass, so the mode ends.
  if (!session || session->removed || IndexOfSession(session) == 0) {
    quest_session_.reset();
    EndQuestOnlyMode();
    return;
  }
  quest_pass_running_ = true;
  quest_stop_requested_ = false;
  // The fiber keeps the session alive through its shared pointer and reaches the window only
  // through the QPointer.
  StartFiber([window = QPointer<MainWindow>(this), session] {
    {
      // The reference's scope closes before the window is touched again; the pass runs only if the
      // reference does not report the session gone.
      SessionRef ref(session);
      if (!ref.Gone()) {
        if (auto pass = g_quest_only_pass) {
          // The pass calls this predicate, which turns true once the window is destroyed or
          // EndQuestOnlyMode asked to stop.
          pass(*session, [window] { return !window || window->quest_stop_requested_; });
        }
      }
    }
    if (!window) return;
    window->quest_pass_running_ = false;
    if (window->quest_only_button_->text() == QStringLiteral(u"停止任务")) {
      // Restarted on another account during this pass: this one goes back to the automation.
      if (window->quest_session_.lock() != session && !session->removed) {
        if (const int32_t row = IndexOfSession(session)) SetRowState(row, kRunStateRunning);
      }
      // Mode still on: the next pass comes 2 seconds after this one ended.
      window->quest_timer_->start(2000);
    } else {
      // A stop was asked during the pass: quest_pass_running_ is now false, so EndQuestOnlyMode
      // runs in full and gives the row back.
      window->EndQuestOnlyMode();
    }
  });
}

// The box's seconds as milliseconds: " 60 " gives 60000. Empty, non-numeric, zero or negative text
// gives 0. From 2147483 seconds up it gives INT_MAX, so the product never overflows int.
int MainWindow::ShoutPeriodMs() const {
  bool ok = false;
  const qlonglong seconds = shout_interval_box_->text().trimmed().toLongLong(&ok);
  if (!ok || seconds <= 0) return 0;
  return seconds >= INT_MAX / 1000 ? INT_MAX : static_cast<int>(seconds * 1000);
}

void MainWindow::OnShoutButton() {
  if (shout_button_->text() == QStringLiteral(u"开始喊话")) {
    shout_button_->setText(QStringLiteral(u"结束喊话"));
    if (const int ms = ShoutPeriodMs()) shout_timer_->start(ms);
    return;
  }
  shout_button_->setText(QStringLiteral(u"开始喊话"));
  shout_timer_->stop();
}

void MainWindow::OnShoutTimer() {
  // Stopped for the length of the send; rearm restarts it only if shouting is still on by then,
  // rereading the interval.
  shout_timer_->stop();
  auto rearm = [window = QPointer<MainWindow>(this)] {
    if (!window || window->shout_button_->text() != QStringLiteral(u"结束喊话")) return;
    if (const int ms = window->ShoutPeriodMs()) window->shout_timer_->start(ms);
  };
  // Each tick shouts on the account selected at that moment; with none selected it sends nothing,
  // and shouting goes on.
  std::shared_ptr<AccountSession> session = SharedSessionAt(g_selected_account);
  if (!session) {
    rearm();
    return;
  }
  // The text is taken now, so an edit made during the send counts only from the next tick.
  StartFiber([session, text = QStringToText(shout_text_box_->text()), rearm] {
    {
      SessionRef ref(session);
      if (!ref.Gone()) {
        RunRequest(*session, "Mod_Chat_Base", "chat_with_players", RequestArgs({1, text, "", ""}));
      }
    }
    rearm();
  });
}

void MainWindow::UseTrayIcon(std::unique_ptr<TrayIcon> tray) {
  // The old tray's icon is removed before the new tray takes its place.
  if (tray_) tray_->Remove();
  tray_ = std::move(tray);
  tray_->on_click = [window = QPointer<MainWindow>(this)] {
    if (window) window->OnTrayEvent();
  };
}

QString MainWindow::TrayToolTip() const {
  const AccountSession* session = SessionAt(g_selected_account);
  if (!session) return QStringLiteral("Velmora");
  // The tooltip names the selected account by its key.
  return QStringLiteral("Velmora-") + TextToQString(session->connection.account_key);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Only a state change matters: minimising is what sends the window to the tray.
  if (event->type() == QEvent::WindowStateChange) OnMainWindowPositionChanged();
}

void MainWindow::OnMainWindowPositionChanged() {
  // Without a tray the window stays minimised on the task bar instead of vanishing.
  if (!isMinimized() || !tray_->Available()) return;
  // The icon is set before the window hides, so the window can be brought back from it.
  tray_->Set(TrayToolTip());
  hide();
}

void MainWindow::OnTrayEvent() {
  // Only the minimised flag is cleared, so a maximised window comes back maximised; the icon goes
  // once the window is shown.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  tray_->Remove();
}

void MainWindow::OnHotKeyPressed() {
  // The hot key toggles: a hidden or minimised window comes back, and a shown one hides, with a
  // tray icon unless the settings hide it.
  if (isHidden() || isMinimized()) {
    OnTrayEvent();
    return;
  }
  hide();
  if (!g_app.hide_tray_icon && tray_->Available()) tray_->Set(TrayToolTip());
}

void MainWindow::OnHotKeyReleased() {
  // After the key is released, a window still hidden and without an icon gets one, or comes back
  // if no tray is available.
  if (!isHidden() || tray_->IsSet()) return;
  if (tray_->Available()) {
    tray_->Set(TrayToolTip());
  } else {
    OnTrayEvent();
  }
}

void MainWindow::BuildBottomAreas(QWidget* parent, int grown) {
  ad_group_box_ = new QGroupBox(QStringLiteral(u"广告区"), parent);
  ad_group_box_->setObjectName(QStringLiteral(u"广告分组框"));
  // The group spans the window less a margin on each side and moves down as far as the information
  // panel grew.
  ad_group_box_->setGeometry(kAreaMargin, kAdGroupTop + grown, kDesignWidth - 2 * kAreaMargin,
                             kAdGroupHeight);

  bottom_panel_ = new QFrame(parent);
  bottom_panel_->setObjectName(QStringLiteral(u"底部外形框"));
  bottom_panel_->setFrameShape(QFrame::StyledPanel);
  bottom_panel_->setGeometry(kAreaMargin, kBottomPanelDesignTop + grown,
                             kDesignWidth - 2 * kAreaMargin, kBottomPanelHeight);
  ad_scroll_timer_ = new QTimer(bottom_panel_);
  ad_scroll_timer_->setObjectName(QStringLiteral(u"广告滚动时钟"));
  ad_timer_ = new QTimer(ad_group_box_);
  ad_timer_->setObjectName(QStringLiteral(u"时时钟"));
  ad_ticker_frame_ = new QFrame(bottom_panel_);
  ad_ticker_frame_->setObjectName(QStringLiteral(u"广告外形框"));
  ad_ticker_frame_->setGeometry(21, 4, 727, 18);
  ad_ticker_ = new AdTicker(ad_ticker_frame_);
  ad_ticker_->setObjectName(QStringLiteral(u"广告超文本框"));
  // The ticker starts at its resting top inside a frame 18 pixels high; OnAdScrollTimer moves it
  // up from there.
  ad_ticker_->setGeometry(5, kAdRestTop, 717, 12);
  connect(ad_ticker_, &AdTicker::linkActivated, this, &OpenAdLink);
  connect(ad_scroll_timer_, &QTimer::timeout, this, [this] { OnAdScrollTimer(); });
  connect(ad_timer_, &QTimer::timeout, this, [this] { OnAdTimer(); });
  // Hidden with its group box, it refreshes the lines all the same.
  ad_timer_->start(kAdRefreshMs);

  // Over the account list, hidden until the hosting client shows it.
  hosting_panel_ = new QFrame(parent);
  hosting_panel_->setObjectName(QStringLiteral(u"托管服务器外形框"));
  hosting_panel_->setFrameShape(QFrame::StyledPanel);
  hosting_panel_->setAutoFillBackground(true);
  // Placed over the account list and filled with its background colour, so it covers the list
  // while shown.
  hosting_panel_->setGeometry(2 * kAreaMargin, 3 * kAreaMargin, 300, 40);
  auto* hosting_layout = new QVBoxLayout(hosting_panel_);
  auto* title_row = new QHBoxLayout;
  title_row->addWidget(new QLabel(QStringLiteral(u"离线托管服务"), hosting_panel_));
  title_row->addStretch(1);
  auto* close_label = new ClickLabel(QStringLiteral(u"X"), hosting_panel_,
                                     [panel = QPointer<QFrame>(hosting_panel_)] {
                                       if (panel) panel->hide();
                                     });
  close_label->setObjectName(QStringLiteral(u"服务器关闭标签"));
  title_row->addWidget(close_label);
  hosting_layout->addLayout(title_row);
  auto* server_row = new QHBoxLayout;
  server_row->addWidget(new QLabel(QStringLiteral(u"托管专区："), hosting_panel_));
  hosting_server_box_ = new QComboBox(hosting_panel_);
  hosting_server_box_->setObjectName(QStringLiteral(u"托管服务器框"));
  server_row->addWidget(hosting_server_box_, 1);
  hosting_layout->addLayout(server_row);
  // The user's choice only: filling the box at start-up chooses nothing.
  connect(hosting_server_box_, &QComboBox::activated, this, [this](int index) {
    // The choice may show a box, which waits.
    StartFiber([index, name = QStringToText(hosting_server_box_->itemText(index))] {
      SelectHostingServer(index, name);
    });
  });
  hosting_panel_->hide();
  // Hooks through which the hosting code sizes and shows the panel; each checks that the panel
  // still exists.
  g_hosting_entry_hooks.set_panel_height = [panel = QPointer<QFrame>(hosting_panel_)](int h) {
    if (panel) panel->resize(panel->width(), h);
  };
  g_hosting_entry_hooks.show_panel = [panel = QPointer<QFrame>(hosting_panel_)] {
    if (panel) panel->show();
  };
}

void MainWindow::FoldAdGroup() {
  // The bottom panel moves up to where the ad group began before the group hides.
  bottom_panel_->move(bottom_panel_->x(), ad_group_box_->y());
  ad_group_box_->hide();
  // The window's height is its client area: the menus, the areas and the status bar, with no
  // band left between the bottom panel and the status bar.
  resize(width(), menuBar()->sizeHint().height() + bottom_panel_->geometry().bottom() + 1 +
                      kBottomGap + statusBar()->sizeHint().height());
}

void MainWindow::BuildTimers() {
  auto make = [this](const QString& name, MainTimerId id, void (MainWindow::*slot)()) {
    auto* timer = new QTimer(this);
    timer->setObjectName(name);
    connect(timer, &QTimer::timeout, this, slot);
    RegisterMainTimer(id, timer);
    return timer;
  };
  execute_timer_ = make(QStringLiteral(u"执行时钟"), MainTimerId::kExecute, &MainWindow::ExecuteTick);
  second_timer_ = make(QStringLiteral(u"跑秒时钟"), MainTimerId::kSecond, &MainWindow::SecondTick);
  cycle_timer_ = make(QStringLiteral(u"五分时钟"), MainTimerId::kCycle, &MainWindow::CycleTick);
  pulse_timer_ = make(QStringLiteral(u"脉冲时钟"), MainTimerId::kPulse, &MainWindow::PulseTick);
  // Read each time it is needed; once the box is destroyed the text falls back to "1".
  g_cycle_minutes_text = [box = QPointer<QLineEdit>(cycle_minutes_box_)] {
    return box ? QStringToText(box->text()) : std::string("1");
  };
  execute_timer_->start(kExecuteTimerMs);
  second_timer_->start(kSecondTimerMs);
  // The cycle timer is registered here but not started.
  pulse_timer_->start(kPulseTimerMs);
}

void MainWindow::ExecuteTick() {
  // The tick runs from a queued call and the timer restarts only after it returns, so execute
  // ticks never overlap however long one lasts; the QPointer covers the timer being destroyed
  // meanwhile.
  execute_timer_->stop();
  QMetaObject::invokeMethod(
      this,
      [timer = QPointer<QTimer>(execute_timer_)] {
        RunTick(g_main_timer_ticks.execute);
        if (timer) timer->start(kExecuteTimerMs);
      },
      Qt::QueuedConnection);
}

// Runs straight from the timeout, with the timer still going.
void MainWindow::SecondTick() { RunTick(g_main_timer_ticks.second); }

void MainWindow::CycleTick() {
  // Queued, so the tick runs from the event loop rather than inside the timer's signal; the timer
  // keeps running meanwhile.
  QMetaObject::invokeMethod(
      this, [] { RunTick(g_main_timer_ticks.cycle); }, Qt::QueuedConnection);
}

void MainWindow::PulseTick() {
  QMetaObject::invokeMethod(
      this, [] { RunTick(g_main_timer_ticks.pulse); }, Qt::QueuedConnection);
}

void MainWindow::FillQuestList(const std::vector<QuestListRow>& rows) {
  // Rebuilt from scratch on each call. Texts fill the columns in order, and columns past a row's
  // texts stay empty.
  quest_list_->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const QuestListRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    for (int column = 0; column < static_cast<int>(row.texts.size()); ++column) {
      item->setText(column, TextToQString(row.texts[static_cast<size_t>(column)]));
    }
    // The quest id is kept on column 0 under Qt::UserRole, apart from the shown texts.
    item->setData(0, Qt::UserRole, row.quest_id);
    items.append(item);
  }
  quest_list_->addTopLevelItems(items);
}

void MainWindow::AppendLogLines(std::string_view lines) {
  // One block per line; the box itself keeps its length bounded.
  QString text = TextToQString(lines);
  // The trailing CR LF goes first, or appendPlainText would add an empty line: "a\r\nb\r\n"
  // becomes the two blocks a and b.
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  log_box_->appendPlainText(text);
}

bool MainWindow::WriteLogFileTicked() const { return write_log_file_check_->isChecked(); }

void MainWindow::OnGameLoginButton() {
  // An open manager window is brought forward instead of opening a second one.
  if (account_manager_) {
    account_manager_->show();
    account_manager_->raise();
    account_manager_->activateWindow();
    return;
  }
  // Modeless and owned by the main window; it deletes itself when closed.
  account_manager_ = new AccountManagerWindow(this);
  account_manager_->show();
}

LoginBrowserWindow* MainWindow::OnWebLoginButton() {
  if (login_browser_) {
    login_browser_->show();
    login_browser_->raise();
    login_browser_->activateWindow();
    return login_browser_;
  }
  login_browser_ = new LoginBrowserWindow(this);
  login_browser_->show();
  return login_browser_;
}

// From the menu the browser is modal, and exec returns only when it closes. If one is already open
// it is brought forward instead, modeless.
void MainWindow::OnWebLoginMenu() {
  if (login_browser_) {
    OnWebLoginButton();
    return;
  }
  // Deletes itself when closed, after exec() has returned.
  login_browser_ = new LoginBrowserWindow(this);
  login_browser_->exec();
}

void MainWindow::BuildMenus() {
  auto add = [this](QMenu* menu, const char16_t* caption, void (MainWindow::*handler)()) {
    QAction* action = menu->addAction(QString::fromUtf16(caption));
    action->setObjectName(QString::fromUtf16(caption));
    // Items without a handler, the forum and official site, get no connection and do nothing here.
    if (handler) connect(action, &QAction::triggered, this, handler);
    return action;
  };
  QMenu* member = menuBar()->addMenu(QStringLiteral(u"会员"));
  add(member, u"退出Velmora", &MainWindow::OnExitMenu);
  QMenu* game = menuBar()->addMenu(QStringLiteral(u"游戏"));
  add(game, u"游戏登陆", &MainWindow::OnGameLoginButton);
  add(game, u"网页登陆", &MainWindow::OnWebLoginMenu);
  add(game, u"挂机设置", &MainWindow::OnSettingsMenu);
  game->addSeparator();
  add(game, u"资料查询", &MainWindow::OnLookupMenu);
  game->addSeparator();
  add(game, u"游戏论坛", nullptr);
  add(game, u"官方网站", nullptr);
  QMenu* help = menuBar()->addMenu(QStringLiteral(u"帮助"));
  add(help, u"关于", &MainWindow::OnAboutMenu);
  add(help, u"测试", &MainWindow::OnTestMenu);
}

void MainWindow::BuildAccountMenu() {
  account_menu_ = new QMenu(this);
  account_menu_->setObjectName(QStringLiteral(u"帐号菜单"));
  auto add = [this](const char16_t* caption, void (MainWindow::*handler)()) {
    QAction* action = account_menu_->addAction(QString::fromUtf16(caption));
    action->setObjectName(QString::fromUtf16(caption));
    if (handler) connect(action, &QAction::triggered, this, handler);
    return action;
  };
  add(u"设置", &MainWindow::OnAccountSettingsMenu);
  add(u"刷新", &MainWindow::OnRefreshMenu);
  account_menu_->addSeparator();
  add(u"重进游戏", &MainWindow::OnReenterGameMenu);
  add(u"打开网页游戏", &MainWindow::OnOpenWebGameMenu);
  account_menu_->addSeparator();
  add(u"开始工作", &MainWindow::OnStartWorkMenu);
  add(u"暂停工作", &MainWindow::OnPauseWorkMenu);
  add(u"停止工作", &MainWindow::OnStopWorkMenu);
  account_menu_->addSeparator();
  // They show only when a hosting server is listed.
  host_to_server_action_ = add(u"托管至服务器", nullptr);
  stop_hosting_action_ = add(u"停止托管", nullptr);
  connect(host_to_server_action_, &QAction::triggered, this,
          [this] { OnMenuSession([](AccountSession& s) { OnHostingMenu(s); }); });
  connect(stop_hosting_action_, &QAction::triggered, this,
          [this] { OnMenuSession([](AccountSession& s) { OnStopHostingMenu(s); }); });
  // The button works on the current row; without one the command says so itself.
  connect(hosting_button_, &QPushButton::clicked, this, [] {
    const int32_t row = CurrentAccountRow();
    // Row r maps to g_sessions[r - 1]; row 0 passes a null session.
    std::shared_ptr<AccountSession> session =
        row != 0 ? g_sessions[static_cast<size_t>(row - 1)] : nullptr;
    StartFiber([session] { OnHostingMenu(session.get()); });
  });
  g_hosting_entry_hooks.enable_hosting_button = [window = QPointer<MainWindow>(this)](bool on) {
    if (window) window->hosting_button_->setEnabled(on);
  };
  g_hosting_entry_hooks.enable_stop_hosting_item = [window = QPointer<MainWindow>(this)](bool on) {
    if (window) window->stop_hosting_action_->setEnabled(on);
  };
  hosting_separator_ = account_menu_->addSeparator();
  hosting_separator_->setObjectName(QStringLiteral(u"托管分隔线"));
  // Hidden and disabled until OnAccountListRightClick finds a listed server.
  for (QAction* a : {host_to_server_action_, stop_hosting_action_, hosting_separator_}) {
    a->setEnabled(false);
    a->setVisible(false);
  }
  add(u"退出游戏", &MainWindow::OnLeaveGameMenu);
}

void MainWindow::InstallRefreshers() {
  QPointer<MainWindow> window(this);
  // Each refresher captures a bare this; the destructor clears all eleven.
  g_panel_refreshers.receivable_quest_list = [this](AccountSession& s) {
    FillQuestList(QuestListRows(s.available_quests, QuestListKind::kReceivable));
  };
  g_panel_refreshers.accepted_quest_list = [this](AccountSession& s) {
    FillQuestList(QuestListRows(s.quests, QuestListKind::kAccepted));
  };
  g_panel_refreshers.account_info = [this](AccountSession& s) { info_panel_->Show(s); };
  g_panel_refreshers.world_boss_status = [this](AccountSession& s) {
    activity_panel_->ShowWorldBossStatus(s);
  };
  g_panel_refreshers.multiple_mission_time = [this](AccountSession& s) {
    activity_panel_->ShowMultipleMissionTime(s);
  };
  g_panel_refreshers.heroes_war_time = [this](AccountSession& s) {
    activity_panel_->ShowHeroesWarTime(s);
  };
  g_panel_refreshers.partner_list = [this](AccountSession& s) {
    character_pages_->ShowPartnerList(s);
  };
  g_panel_refreshers.backpack = [this](AccountSession& s) { character_pages_->ShowBackpack(s); };
  g_panel_refreshers.equipment_list = [this](AccountSession& s) {
    character_pages_->ShowEquipmentList(s);
  };
  g_panel_refreshers.herb_garden = [this](AccountSession& s) {
    character_pages_->ShowHerbGarden(s);
  };
  g_panel_refreshers.research_list = [this](AccountSession& s) {
    character_pages_->ShowResearchList(s);
  };
}

void MainWindow::OnExitMenu() { EndProgram(); }

void MainWindow::OnSettingsMenu() {
  if (auto open = g_open_settings_window) open(*this);
}

QLabel* MainWindow::statusPart(int part) const {
  // Null for a part outside the status bar.
  if (part < 0 || part >= static_cast<int>(status_parts_.size())) return nullptr;
  return status_parts_[static_cast<size_t>(part)];
}

void MainWindow::OnAdScrollTimer() {
  // The step period is started first, so that the rest period below can replace it on the same
  // tick.
  ad_scroll_timer_->start(kAdScrollTickMs);
  ad_ticker_->move(ad_ticker_->x(), ad_ticker_->y() - 1);
  // The ticker has left the top of the frame; with a height of 12 that happens at y -11. It
  // restarts at y 16 (the frame's 18 less 2) with the next line.
  if (ad_ticker_->y() + ad_ticker_->height() == 1) {
    ad_ticker_->move(ad_ticker_->x(), ad_ticker_frame_->height() - 2);
    // The list may have got shorter since the last line; an empty one keeps what is shown.
    if (!g_ad_lines.empty()) {
      ++g_ad_index;
      // The index is 1-based: with 3 lines, 3 steps to 4 and wraps to 1; an index left out of
      // range by a shorter list also starts again at 1.
      if (g_ad_index < 1 || g_ad_index > static_cast<int32_t>(g_ad_lines.size())) g_ad_index = 1;
      ad_ticker_->SetLine(g_ad_lines[static_cast<size_t>(g_ad_index - 1)]);
    }
  }
  // At its resting top the ticker pauses for kAdRestMs before the next step.
  if (ad_ticker_->y() == kAdRestTop) ad_scroll_timer_->start(kAdRestMs);
}

void MainWindow::OnAdTimer() {
  // The request waits; a tick only starts it.
  StartFiber([window = QPointer<MainWindow>(this)] {
    if (window) FetchAds(*window);
  });
}

void MainWindow::OnAboutMenu() {
  if (auto about = g_start_up_windows.about) about(*this);
}

void MainWindow::OnTestMenu() {
  if (auto open = g_open_debug_window) open(*this);
}

void MainWindow::SelectAndOpenSettings(int32_t row) {
  g_selected_account = row;
  OnSettingsMenu();
}

void MainWindow::OnSettingsButton() {
  const int32_t row = CurrentAccountRow();
  // Row 0 means that no account is selected.
  if (row == 0) {
    MessageBox::Show("请选择帐号", "提示", MessageIcon::kInformation);
    return;
  }
  SelectAndOpenSettings(row);
}

void MainWindow::OnClearLogButton() { log_box_->clear(); }

bool MainWindow::OnAccountListRightClick(QPoint global) {
  const int32_t row = CurrentAccountRow();
  // With no row selected no menu opens and false is returned.
  if (row == 0) return false;
  const std::string state = RowState(row);
  // Kept weakly: a session removed while the menu is open is seen as gone by the menu's commands.
  menu_session_ = g_sessions[static_cast<size_t>(row - 1)];
  bool servers = false;
  for (int i = 0; i < hosting_server_box_->count() && !servers; ++i) {
    // The hosting items show only if some server entry carries data of 1 or more.
    servers = hosting_server_box_->itemData(i).toInt() >= 1;
  }
  for (QAction* a : {host_to_server_action_, stop_hosting_action_, hosting_separator_}) {
    a->setVisible(servers);
  }
  stop_hosting_action_->setEnabled(state == kRunStateHosted);
  // The hosting button is usable only for a stopped row, and stopping hosting only for a hosted
  // one.
  hosting_button_->setEnabled(state == kRunStateStopped);
  account_menu_->popup(global);
  return true;
}

void MainWindow::OnAccountRowChanged() {
  const int32_t row = CurrentAccountRow();
  hosting_button_->setEnabled(row != 0 && RowState(row) == kRunStateStopped);
}

void MainWindow::OnMenuSession(const std::function<void(AccountSession&)>& command) {
  std::shared_ptr<AccountSession> session = menu_session_.lock();
  // Gone, or on its way out: the one-second wait of its removal runs.
  if (!session || session->removed || IndexOfSession(session) == 0) return;
  // The command gets a shared copy, so the session lives until it returns.
  StartFiber([session, command] { command(*session); });
}

void MainWindow::OnAccountSettingsMenu() {
  std::shared_ptr<AccountSession> session = menu_session_.lock();
  if (!session || session->removed) return;
  const int32_t row = IndexOfSession(session);
  if (row != 0) SelectAndOpenSettings(row);
}

void MainWindow::OnRefreshMenu() { OnMenuSession(RefreshAccount); }
void MainWindow::OnReenterGameMenu() { OnMenuSession(ReenterGame); }
void MainWindow::OnOpenWebGameMenu() { OnMenuSession(OpenWebGame); }
void MainWindow::OnStartWorkMenu() { OnMenuSession(StartWork); }
void MainWindow::OnPauseWorkMenu() { OnMenuSession(PauseWork); }
void MainWindow::OnStopWorkMenu() { OnMenuSession(StopWork); }

void MainWindow::OnLeaveGameMenu() {
  QPointer<MainWindow> window(this);
  OnMenuSession([window](AccountSession& session) {
    LeaveGame(session);
    // The hosting entries are disabled after leaving the game, but only if the window still
    // exists.
    if (!window) return;
    window->hosting_button_->setEnabled(false);
    window->host_to_server_action_->setEnabled(false);
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Once quitting, a close goes through without asking.
  if (IsQuitting()) {
    event->accept();
    return;
  }
  // A second close while the question is open asks nothing more.
  event->ignore();
  if (asking_to_close_) return;
  asking_to_close_ = true;
  QPointer<MainWindow> window(this);
  // The window may be destroyed while the box waits, so it is checked before any member is
  // touched.
  const MessageAnswer answer =
      MessageBox::Show("确定要退出吗？", "提示", MessageIcon::kQuestion, MessageButtons::kOkCancel);
  if (!window) return;
  asking_to_close_ = false;
  // Cancel leaves the window open; asking_to_close_ is cleared either way, so the next close asks
  // again.
  if (answer == MessageAnswer::kOk) {
    EndProgram();
    event->accept();
  }
}
