#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

#include "core/account_list.h"
#include "core/account_log.h"
#include "platform/file_io.h"
#include "platform/hot_key.h"
#include "platform/message_box.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "ui/account_list_view.h"
#include "ui/global_hot_key.h"
#include "ui/account_info_panel.h"
#include "ui/main_window.h"
#include "ui/widget_message_box.h"

namespace {

TEST(MainWindow, StartsAndClosesCleanly) {
  QPointer<MainWindow> window = new MainWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  // Closing asks first; OK ends the program.
  MessageBox::SetNextAnswer(MessageAnswer::kOk);
  QTimer::singleShot(0, window, [&] { window->close(); });
  QTimer::singleShot(5000, qApp, [] { qApp->exit(1); });
  QApplication::setQuitOnLastWindowClosed(true);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(IsQuitting());
  SetQuitting(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : clock_(100) { ReleaseAllSessions(); }
  ~MainWindowTest() override { ReleaseAllSessions(); }

  template <typename T>
  T* Find(const QString& name) const {
    return window_.findChild<T*>(name);
  }

  ScopedRunDirectory run_dir_;
  SteppingWaitClock clock_;
  MainWindow window_;
};

TEST_F(MainWindowTest, LaidOutAsDesigned) {
  EXPECT_EQ(window_.windowTitle(), QStringLiteral(u"Velmora-[大话神仙]辅助"));
  // The design's size, taller by what the information panel needs beyond its 200 pixels.
  EXPECT_EQ(window_.size(), QSize(761, 620 + window_.infoPanel()->height() - 200));

  auto* accounts = Find<QGroupBox>(QStringLiteral(u"分组框2"));
  ASSERT_NE(accounts, nullptr);
  EXPECT_EQ(accounts->title(), QStringLiteral(u"游戏帐号"));
  auto* list = Find<AccountListView>(QStringLiteral(u"帐号_列表框"));
  ASSERT_EQ(list, window_.accountList());
  EXPECT_TRUE(accounts->isAncestorOf(list));
  const struct {
    QString caption;
    int width;
  } columns[] = {{QStringLiteral(u"游戏ID"), 90}, {QStringLiteral(u"状态"), 90},
                 {QStringLiteral(u"时间"), 40}};
  ASSERT_EQ(list->model()->columnCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list->model()->headerData(i, Qt::Horizontal).toString(), columns[i].caption);
    // "时间" at least as wide as designed, on to the list's edge, so a row's highlight is too.
    if (i == 2)
      EXPECT_GE(list->header()->sectionSize(i), columns[i].width);
    else
      EXPECT_EQ(list->header()->sectionSize(i), columns[i].width) << i;
  }
  EXPECT_EQ(list->model()->rowCount(), 0);

  auto* hint = Find<QLabel>(QStringLiteral(u"透明标签8"));
  ASSERT_NE(hint, nullptr);
  // The text, broken before its bracket.
  EXPECT_EQ(hint->text(), QStringLiteral(u"说明：选择帐号，右键鼠标操作\n[开始、停止、暂停]"));
  auto* hot_key_label = Find<QLabel>(QStringLiteral(u"热键标签"));
  ASSERT_NE(hot_key_label, nullptr);
  EXPECT_EQ(hot_key_label->text(), QStringLiteral(u"^-^"));

  auto* check = Find<QCheckBox>(QStringLiteral(u"写日志选择框"));
  ASSERT_EQ(check, window_.writeLogFileCheck());
  EXPECT_EQ(check->text(), QStringLiteral(u"写日志文件"));
  EXPECT_FALSE(check->isChecked());

  auto* log = Find<QPlainTextEdit>(QStringLiteral(u"日志框"));
  ASSERT_EQ(log, window_.logBox());
  EXPECT_TRUE(log->toPlainText().isEmpty());
  EXPECT_EQ(log->maximumBlockCount(), 5000);

  auto* info = Find<QGroupBox>(QStringLiteral(u"分组框1"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->title(), QStringLiteral(u"基本信息"));
  auto* cycle = Find<QLineEdit>(QStringLiteral(u"周期框"));
  ASSERT_EQ(cycle, window_.cycleMinutesBox());
  EXPECT_TRUE(info->isAncestorOf(cycle));
  EXPECT_EQ(cycle->text(), QStringLiteral(u"1"));
}

TEST_F(MainWindowTest, ListShowsTheRowsAndTheCurrentRow) {
  window_.show();
  AccountListView* list = window_.accountList();
  for (const char* key : {"10001", "10002"}) {
    AccountSession s;
    s.connection.account_key = key;
    AddSession(s);
  }
  QAbstractItemModel* model = list->model();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral(u"10002"));
  EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral(u"暂停运行"));
  EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral(u"180"));
  EXPECT_EQ(list->currentIndex().row(), 1);

  SetRowState(1, kRunStateStopped);
  SetRowTime(1, "0");
  EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral(u"停止工作"));
  EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral(u"0"));

  // The user picks row 1; the routines see it as the current row.
  list->setCurrentIndex(model->index(0, 0));
  EXPECT_EQ(CurrentAccountRow(), 1);
  // Its highlight spans the row to the list's edge, "时间" taking what is left.
  QApplication::processEvents();
  EXPECT_EQ(list->header()->length(), list->viewport()->width());
  EXPECT_EQ(list->visualRect(model->index(0, 2)).right(), list->viewport()->rect().right());

  RemoveAccount(2);
  EXPECT_EQ(model->rowCount(), 1);
  RemoveAccount(1);
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_FALSE(list->currentIndex().isValid());
}

TEST_F(MainWindowTest, LogLinesReachTheBoxAndTheFileWhenTicked) {
  ASSERT_EQ(CurrentLogBox(), &window_);
  AccountSession s;
  s.connection.account_key = "12345";
  s.account.server_id = 2;
  s.player.nickname = Gbk(u8"仙人");
  LogAccountLine(s, 1, Gbk(u8"->登录游戏成功！<第二行"));
  const QStringList lines = window_.logBox()->toPlainText().split(u'\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral(u"[12345]->登录游戏成功！")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral(u"] 第二行")));
  EXPECT_FALSE(ReadFileBytes(AccountLogFilePath(s)));

  window_.writeLogFileCheck()->setChecked(true);
  LogAccountLine(s, 0, "to the file");
  std::optional<std::string> file = ReadFileBytes(AccountLogFilePath(s));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->substr(11), "to the file\r\n");
}

TEST_F(MainWindowTest, LogBoxKeepsTheLatestLines) {
  AccountSession s;
  const int total = MainWindow::kLogBoxMaxLines + 100;
  for (int i = 0; i < total; ++i) LogAccountLine(s, 0, "line " + std::to_string(i));
  QPlainTextEdit* log = window_.logBox();
  EXPECT_EQ(log->blockCount(), MainWindow::kLogBoxMaxLines);
  EXPECT_TRUE(log->document()->firstBlock().text().endsWith(QStringLiteral("line 100")));
  EXPECT_TRUE(log->document()->lastBlock().text().endsWith(
      QStringLiteral("line %1").arg(total - 1)));
}

TEST_F(MainWindowTest, GlobalHotKeyWithoutX11LogsAndRefuses) {
  ASSERT_EQ(CurrentHotKeyRegistrar(), window_.hotKey());
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "runs on X11";
  EXPECT_EQ(RegisterHotKey(2), 0);
  EXPECT_TRUE(window_.logBox()->toPlainText().contains(QStringLiteral(u"热键F2")));
  EXPECT_FALSE(UnregisterHotKey(1));
}

// The key code of F<index> on the X server, looked up apart from the code under test.
uint8_t FunctionKeyCode(xcb_connection_t* c, int index) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
  uint8_t found = 0;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i) {
    if (syms[i] == 0xFFBEu + static_cast<uint32_t>(index - 1)) {
      found = static_cast<uint8_t>(setup->min_keycode + i / map->keysyms_per_keycode);
    }
  }
  std::free(map);
  return found;
}

// On an X server (xvfb-run with QT_QPA_PLATFORM=xcb) the key is really grabbed.
TEST_F(MainWindowTest, GlobalHotKeyOnX11) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs X11";
  GlobalHotKey* hot_key = window_.hotKey();
  int pressed = 0;
  QObject::connect(hot_key, &GlobalHotKey::Pressed, [&] { ++pressed; });

  // Another program holds every key without modifiers: the grab is refused and logged.
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  xcb_grab_key(other, 1, root, 0, XCB_GRAB_ANY, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
  // A round trip makes sure the grab has reached the server.
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  EXPECT_EQ(RegisterHotKey(5), 0);
  EXPECT_TRUE(window_.logBox()->toPlainText().contains(QStringLiteral(u"热键F5注册失败")));
  // The server takes a disconnect whenever it gets to it, and until then the grab would stand:
  // the release is checked, so the server has taken it before F5 is asked for again.
  std::free(xcb_request_check(other, xcb_ungrab_key_checked(other, XCB_GRAB_ANY, root, 0)));
  xcb_disconnect(other);

  const int id = RegisterHotKey(5);
  ASSERT_NE(id, 0) << window_.logBox()->toPlainText().toStdString();

  // A press of the key with NumLock on reaches the program; with Ctrl it is another key.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_key_press_event_t press{};
  press.response_type = XCB_KEY_PRESS;
  press.detail = FunctionKeyCode(x11->connection(), 5);
  press.state = XCB_MOD_MASK_2;
  const QByteArray type("xcb_generic_event_t");
  EXPECT_TRUE(hot_key->nativeEventFilter(type, &press, nullptr));
  press.state = XCB_MOD_MASK_CONTROL;
  EXPECT_FALSE(hot_key->nativeEventFilter(type, &press, nullptr));
  EXPECT_EQ(pressed, 1);

  EXPECT_TRUE(UnregisterHotKey(id));
  press.state = 0;
  EXPECT_FALSE(hot_key->nativeEventFilter(type, &press, nullptr));
  EXPECT_FALSE(UnregisterHotKey(id));
}

// Where the X11 tests must run (CI sets VELMORA_REQUIRE_PEER), a missing tool is a failure.
bool X11TestsRequired() { return std::getenv("VELMORA_REQUIRE_PEER") != nullptr; }

// Serves events until done() holds or the time passed, in real time: a real key press comes
// from another process, whatever the test's wait clock says.
bool ServeEventsUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeout_ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  return done();
}

// The key as a user presses it: xdotool sends it through the X server's test extension, and the
// server hands it to the program that grabbed it.
TEST_F(MainWindowTest, RealF5HidesAndShowsTheWindowOnX11) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs X11";
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) {
    if (X11TestsRequired()) FAIL() << "xdotool is not installed (scripts/setup installs it)";
    GTEST_SKIP() << "xdotool is not installed";
  }
  int pressed = 0;
  QObject::connect(window_.hotKey(), &GlobalHotKey::Pressed, [&] { ++pressed; });
  window_.show();
  const int id = RegisterHotKey(5);
  ASSERT_NE(id, 0) << window_.logBox()->toPlainText().toStdString();
  const QStringList f5 = {QStringLiteral("key"), QStringLiteral("F5")};

  ASSERT_EQ(QProcess::execute(xdotool, f5), 0);
  EXPECT_TRUE(ServeEventsUntil([&] { return window_.isHidden(); }));
  ASSERT_EQ(QProcess::execute(xdotool, f5), 0);
  EXPECT_TRUE(ServeEventsUntil([&] { return window_.isVisible(); }));
  EXPECT_EQ(pressed, 2);

  // Released, the key is the other programs' again: another one grabs it with any modifiers,
  // which the server refuses while any of ours stands, and the press goes there.
  EXPECT_TRUE(UnregisterHotKey(id));
  // The release is sent unchecked; a round trip makes sure the server has taken it.
  xcb_connection_t* ours =
      qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(other), 0);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  xcb_generic_error_t* refused = xcb_request_check(
      other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_ANY, FunctionKeyCode(other, 5),
                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  EXPECT_EQ(refused, nullptr);
  std::free(refused);
  ASSERT_EQ(QProcess::execute(xdotool, f5), 0);
  bool other_pressed = false;
  EXPECT_TRUE(ServeEventsUntil([&] {
    while (xcb_generic_event_t* event = xcb_poll_for_event(other)) {
      if ((event->response_type & 0x7F) == XCB_KEY_PRESS) other_pressed = true;
      std::free(event);
    }
    return other_pressed;
  }));
  xcb_disconnect(other);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_EQ(pressed, 2);
}

TEST(WidgetMessageBox, ShowsTheBoxAndReturnsTheAnswer) {
  InstallWidgetMessageBoxes();
  QString title, text;
  bool has_cancel = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    has_cancel = box->button(QMessageBox::Cancel) != nullptr;
    box->button(QMessageBox::Cancel)->click();
  });
  EXPECT_EQ(MessageBox::Show(Gbk(u8"确定要退出吗？"), Gbk(u8"提示"), MessageIcon::kQuestion,
                             MessageButtons::kOkCancel),
            MessageAnswer::kCancel);
  EXPECT_EQ(title, QStringLiteral(u"提示"));
  EXPECT_EQ(text, QStringLiteral(u"确定要退出吗？"));
  EXPECT_TRUE(has_cancel);

  // A pre-answered box is never shown.
  MessageBox::SetNextAnswer(MessageAnswer::kOk);
  EXPECT_EQ(MessageBox::Show("x", "y", MessageIcon::kQuestion, MessageButtons::kOkCancel),
            MessageAnswer::kOk);
  MessageBox::SetPresenter(nullptr);
}

}  // namespace

TEST(MainWindowLogin, ButtonOpensTheAccountManager) {
  MainWindow window;
  auto* button = window.findChild<QPushButton*>(QStringLiteral(u"登录按钮"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral(u"游戏登录"));
  button->click();
  QWidget* manager = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == QStringLiteral(u"游戏登陆")) manager = w;
  ASSERT_NE(manager, nullptr);
  manager->close();
}
