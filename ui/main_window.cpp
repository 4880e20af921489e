#include "ui/main_window.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/hot_key.h"
#include "platform/text_codec.h"
#include "ui/account_list_view.h"
#include "ui/global_hot_key.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral(u"Velmora-[大话神仙]辅助"));
  resize(kDesignWidth, kDesignHeight);

  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);

  auto* left = new QVBoxLayout;
  left->addWidget(BuildAccountGroup());
  auto* log_row = new QHBoxLayout;
  write_log_file_check_ = new QCheckBox(QStringLiteral(u"写日志文件"), central);
  write_log_file_check_->setObjectName(QStringLiteral(u"写日志选择框"));
  log_row->addWidget(write_log_file_check_);
  log_row->addStretch(1);
  left->addLayout(log_row);
  log_box_ = new QPlainTextEdit(central);
  log_box_->setObjectName(QStringLiteral(u"日志框"));
  log_box_->setReadOnly(true);
  log_box_->setMaximumBlockCount(kLogBoxMaxLines);
  left->addWidget(log_box_, 1);

  auto* right = new QVBoxLayout;
  right->addWidget(BuildInfoPanel());
  right->addStretch(1);

  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  setCentralWidget(central);

  SetLogBox(this);
  hot_key_ = std::make_unique<GlobalHotKey>();
  SetHotKeyRegistrar(hot_key_.get());
}

MainWindow::~MainWindow() {
  if (CurrentLogBox() == this) SetLogBox(nullptr);
  if (CurrentHotKeyRegistrar() == hot_key_.get()) SetHotKeyRegistrar(nullptr);
}

QGroupBox* MainWindow::BuildAccountGroup() {
  auto* group = new QGroupBox(QStringLiteral(u"游戏帐号"));
  group->setObjectName(QStringLiteral(u"分组框2"));
  auto* layout = new QVBoxLayout(group);
  account_list_ = new AccountListView(group);
  layout->addWidget(account_list_, 1);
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

void MainWindow::AppendLogLines(std::string_view lines) {
  // One block per line; the box itself keeps its length bounded.
  QString text = TextToQString(lines);
  if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  log_box_->appendPlainText(text);
}

bool MainWindow::WriteLogFileTicked() const { return write_log_file_check_->isChecked(); }
