#include "ui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

#include "automation/quest_lists.h"
#include "core/account_session.h"
#include "core/main_timers.h"
#include "core/panel_refresh.h"
#include "login/account_manager_window.h"
#include "login/login_browser_window.h"
#include "platform/fiber.h"
#include "platform/hot_key.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "ui/account_list_view.h"
#include "ui/global_hot_key.h"

namespace {

// The controls keep the places of the window's design; the areas that span the window follow
// its width.
class DesignArea : public QWidget {
 public:
  using QWidget::QWidget;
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

// A copy runs: a tick may install other routines.
void RunTick(const std::function<void()>& tick) {
  if (IsQuitting()) return;
  if (auto run = tick) run();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral(u"Velmora-[大话神仙]辅助"));
  resize(kDesignWidth, kDesignHeight);

  auto* central = new DesignArea(this);
  QWidget* upper = BuildUpperArea(central);
  upper->setGeometry(0, 0, kDesignWidth, kAdGroupTop);
  central->Span(upper);
  BuildBottomAreas(central);
  central->Span(ad_group_box_);
  central->Span(bottom_panel_);
  setCentralWidget(central);

  QMenu* game_menu = menuBar()->addMenu(QStringLiteral(u"游戏"));
  connect(game_menu->addAction(QStringLiteral(u"游戏登陆")), &QAction::triggered, this,
          [this] { OnGameLoginButton(); });
  connect(game_menu->addAction(QStringLiteral(u"网页登陆")), &QAction::triggered, this,
          [this] { OnWebLoginMenu(); });

  auto* status = new QStatusBar(this);
  status->setObjectName(QStringLiteral(u"状态条1"));
  setStatusBar(status);

  SetLogBox(this);
  hot_key_ = std::make_unique<GlobalHotKey>();
  SetHotKeyRegistrar(hot_key_.get());

  g_panel_refreshers.receivable_quest_list = [this](AccountSession& s) {
    FillQuestList(QuestListRows(s.available_quests, QuestListKind::kReceivable));
  };
  g_panel_refreshers.accepted_quest_list = [this](AccountSession& s) {
    FillQuestList(QuestListRows(s.quests, QuestListKind::kAccepted));
  };

  BuildTimers();
}

MainWindow::~MainWindow() {
  g_panel_refreshers.receivable_quest_list = nullptr;
  g_panel_refreshers.accepted_quest_list = nullptr;
  if (CurrentLogBox() == this) SetLogBox(nullptr);
  if (CurrentHotKeyRegistrar() == hot_key_.get()) SetHotKeyRegistrar(nullptr);
}

QWidget* MainWindow::BuildUpperArea(QWidget* parent) {
  auto* upper = new QWidget(parent);
  auto* columns = new QHBoxLayout(upper);

  auto* left = new QVBoxLayout;
  left->addWidget(BuildAccountGroup());
  auto* log_row = new QHBoxLayout;
  write_log_file_check_ = new QCheckBox(QStringLiteral(u"写日志文件"), upper);
  write_log_file_check_->setObjectName(QStringLiteral(u"写日志选择框"));
  log_row->addWidget(write_log_file_check_);
  log_row->addStretch(1);
  left->addLayout(log_row);
  log_box_ = new QPlainTextEdit(upper);
  log_box_->setObjectName(QStringLiteral(u"日志框"));
  log_box_->setReadOnly(true);
  log_box_->setMaximumBlockCount(kLogBoxMaxLines);
  left->addWidget(log_box_, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(BuildInfoPanel());
  right->addWidget(BuildMainTabs(), 1);

  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  return upper;
}

QGroupBox* MainWindow::BuildAccountGroup() {
  auto* group = new QGroupBox(QStringLiteral(u"游戏帐号"));
  group->setObjectName(QStringLiteral(u"分组框2"));
  auto* layout = new QVBoxLayout(group);
  account_list_ = new AccountListView(group);
  layout->addWidget(account_list_, 1);
  auto* buttons = new QHBoxLayout;
  auto* login = new QPushButton(QStringLiteral(u"游戏登录"), group);
  login->setObjectName(QStringLiteral(u"登录按钮"));
  connect(login, &QPushButton::clicked, this, [this] { OnGameLoginButton(); });
  buttons->addWidget(login);
  auto* web_login = new QPushButton(QStringLiteral(u"网页登录"), group);
  web_login->setObjectName(QStringLiteral(u"网页登录按钮"));
  connect(web_login, &QPushButton::clicked, this, [this] { OnWebLoginButton(); });
  buttons->addWidget(web_login);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  auto* notes = new QHBoxLayout;
  auto* hint = new QLabel(QStringLiteral(u"说明：选择帐号，右键鼠标操作[开始、停止、暂停]"), group);
  hint->setObjectName(QStringLiteral(u"透明标签8"));
  notes->addWidget(hint, 1);
  hot_key_label_ = new QLabel(QStringLiteral(u"^-^"), group);
  hot_key_label_->setObjectName(QStringLiteral(u"热键标签"));
  notes->addWidget(hot_key_label_);
  layout->addLayout(notes);
  return group;
}

QGroupBox* MainWindow::BuildInfoPanel() {
  auto* panel = new QGroupBox(QStringLiteral(u"基本信息"));
  panel->setObjectName(QStringLiteral(u"分组框1"));
  auto* layout = new QVBoxLayout(panel);
  // The caption "循环周期：    分钟(检测执行周期)" with the box standing in its gap.
  auto* cycle_row = new QHBoxLayout;
  cycle_row->addWidget(new QLabel(QStringLiteral(u"循环周期："), panel));
  cycle_minutes_box_ = new QLineEdit(QStringLiteral(u"1"), panel);
  cycle_minutes_box_->setObjectName(QStringLiteral(u"周期框"));
  cycle_minutes_box_->setMaximumWidth(40);
  cycle_row->addWidget(cycle_minutes_box_);
  cycle_row->addWidget(new QLabel(QStringLiteral(u"分钟(检测执行周期)"), panel));
  cycle_row->addStretch(1);
  layout->addLayout(cycle_row);
  layout->addStretch(1);
  return panel;
}

QTabWidget* MainWindow::BuildMainTabs() {
  main_tabs_ = new QTabWidget;
  main_tabs_->setObjectName(QStringLiteral(u"高级选择夹3"));
  for (const QString& caption : {QStringLiteral(u"装备"), QStringLiteral(u"背包"),
                                 QStringLiteral(u"伙伴"), QStringLiteral(u"奇术")}) {
    main_tabs_->addTab(new QWidget, caption);
  }
  main_tabs_->addTab(BuildQuestPage(), QStringLiteral(u"任务"));
  for (const QString& caption :
       {QStringLiteral(u"药园"), QStringLiteral(u"其他"), QStringLiteral(u"喊话")}) {
    main_tabs_->addTab(new QWidget, caption);
  }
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
  layout->addWidget(quest_list_, 1);

  auto* buttons = new QHBoxLayout;
  auto* accepted = new QPushButton(QStringLiteral(u"已接任务"), page);
  accepted->setObjectName(QStringLiteral(u"已接任务按钮"));
  // The lists are requested from the game server: the wait runs in a fiber of its own.
  connect(accepted, &QPushButton::clicked, this, [] { StartFiber(ShowAcceptedQuests); });
  auto* receivable = new QPushButton(QStringLiteral(u"未接任务"), page);
  receivable->setObjectName(QStringLiteral(u"未接任务按钮"));
  connect(receivable, &QPushButton::clicked, this, [] { StartFiber(ShowReceivableQuests); });
  buttons->addWidget(accepted);
  buttons->addWidget(receivable);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  return page;
}

void MainWindow::BuildBottomAreas(QWidget* parent) {
  ad_group_box_ = new QGroupBox(QStringLiteral(u"广告区"), parent);
  ad_group_box_->setObjectName(QStringLiteral(u"广告分组框"));
  ad_group_box_->setGeometry(kAreaMargin, kAdGroupTop, kDesignWidth - 2 * kAreaMargin,
                             kAdGroupHeight);

  bottom_panel_ = new QFrame(parent);
  bottom_panel_->setObjectName(QStringLiteral(u"底部外形框"));
  bottom_panel_->setFrameShape(QFrame::StyledPanel);
  bottom_panel_->setGeometry(kAreaMargin, kBottomPanelDesignTop, kDesignWidth - 2 * kAreaMargin,
                             kBottomPanelHeight);

  // Over the account list, hidden until the hosting client shows it.
  hosting_panel_ = new QFrame(parent);
  hosting_panel_->setObjectName(QStringLiteral(u"托管服务器外形框"));
  hosting_panel_->setFrameShape(QFrame::StyledPanel);
  hosting_panel_->setAutoFillBackground(true);
  hosting_panel_->setGeometry(2 * kAreaMargin, 3 * kAreaMargin, 300, 40);
  auto* hosting_layout = new QHBoxLayout(hosting_panel_);
  hosting_server_box_ = new QComboBox(hosting_panel_);
  hosting_server_box_->setObjectName(QStringLiteral(u"托管服务器框"));
  hosting_layout->addWidget(hosting_server_box_, 1);
  hosting_panel_->hide();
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
  g_cycle_minutes_text = [box = QPointer<QLineEdit>(cycle_minutes_box_)] {
    return box ? QStringToText(box->text()) : std::string("1");
  };
  execute_timer_->start(kExecuteTimerMs);
  second_timer_->start(kSecondTimerMs);
  pulse_timer_->start(kPulseTimerMs);
}

void MainWindow::ExecuteTick() {
  execute_timer_->stop();
  QMetaObject::invokeMethod(
      this,
      [timer = QPointer<QTimer>(execute_timer_)] {
        RunTick(g_main_timer_ticks.execute);
        if (timer) timer->start(kExecuteTimerMs);
      },
      Qt::QueuedConnection);
}

void MainWindow::SecondTick() { RunTick(g_main_timer_ticks.second); }

void MainWindow::CycleTick() {
  QMetaObject::invokeMethod(
      this, [] { RunTick(g_main_timer_ticks.cycle); }, Qt::QueuedConnection);
}

void MainWindow::PulseTick() {
  QMetaObject::invokeMethod(
      this, [] { RunTick(g_main_timer_ticks.pulse); }, Qt::QueuedConnection);
}

void MainWindow::FillQuestList(const std::vector<QuestListRow>& rows) {
  quest_list_->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const QuestListRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    for (int column = 0; column < static_cast<int>(row.texts.size()); ++column) {
      item->setText(column, TextToQString(row.texts[static_cast<size_t>(column)]));
    }
    item->setData(0, Qt::UserRole, row.quest_id);
    items.append(item);
  }
  quest_list_->addTopLevelItems(items);
}

void MainWindow::AppendLogLines(std::string_view lines) {
  // One block per line; the box itself keeps its length bounded.
  QString text = TextToQString(lines);
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  log_box_->appendPlainText(text);
}

bool MainWindow::WriteLogFileTicked() const { return write_log_file_check_->isChecked(); }

void MainWindow::OnGameLoginButton() {
  // Modeless and owned by the main window; it deletes itself when closed.
  auto* manager = new AccountManagerWindow(this);
  manager->show();
}

LoginBrowserWindow* MainWindow::OnWebLoginButton() {
  auto* browser = new LoginBrowserWindow(this);
  browser->show();
  return browser;
}

void MainWindow::OnWebLoginMenu() {
  // Deletes itself when closed, after exec() has returned.
  auto* browser = new LoginBrowserWindow(this);
  browser->exec();
}
