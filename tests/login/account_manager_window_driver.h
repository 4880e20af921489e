/*
 * Opens an AccountManagerWindow on construction, finds its child widgets by object name, and sends
 * them clicks, mouse and key events, or emits their signals. window_ is a QPointer, so Find and
 * everything built on it return null once the window is gone. When() lets a test answer waits that
 * run nested inside its own wait, using timers the driver owns. On destruction it deletes those
 * timers, closes the window, and pumps events for up to 30 s until no portal login runs and no
 * portal wait is pending.
 */
#pragma once
// Drives a real AccountManagerWindow the way a user does: by its controls, found by name.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "login/account_manager_window.h"
#include "login/portal_login.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"

class ManagerWindowDriver {
 public:
  ManagerWindowDriver() { Open(); }
  ~ManagerWindowDriver() {
    // The timers go first so that no pending action fires against a closed window while the wait
    // below pumps events. A QPointer to an already deleted timer is null, and deleting null does
    // nothing.
    for (QPointer<QTimer>& timer : timers_) delete timer;
    Close();
    // The next test must not meet this one's login or refreshes.
    WaitPumpingUntil(
        [] { return !PortalLoginRunning() && AccountManagerWindow::PortalWaitsPending() == 0; },
        30000);
  }

  void Open() {
    window_ = new AccountManagerWindow;
    window_->show();
  }
  void Close() {
    if (window_) window_->close();
    // Runs any pending deleteLater now, so a window that deletes itself on close is gone before
    // this returns. IsOpen flushes the same way before it checks window_.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  bool IsOpen() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !window_.isNull();
  }
  AccountManagerWindow* window() { return window_; }

  template <typename T>
  T* Find(const char16_t* name) {
    // Click, ClickLabel and the box helpers use this result without a check, so the control must
    // exist and the window must be open.
    return window_ ? window_->findChild<T*>(QString::fromUtf16(name)) : nullptr;
  }
  QListWidget* List() { return Find<QListWidget>(u"帐号列表框"); }
  QComboBox* Operators() { return Find<QComboBox>(u"运营商组合框"); }
  QComboBox* Servers() { return Find<QComboBox>(u"服务器组合框"); }
  QLineEdit* AccountBox() { return Find<QLineEdit>(u"帐号编辑框"); }
  QLineEdit* PasswordBox() { return Find<QLineEdit>(u"密码编辑框"); }
  QLineEdit* CaptchaBox() { return Find<QLineEdit>(u"验证码框"); }
  QFrame* CaptchaPanel() { return Find<QFrame>(u"验证码外形框"); }
  QLabel* CaptchaPicture() { return Find<QLabel>(u"验证码图片框"); }
  QFrame* AccountPanel() { return Find<QFrame>(u"帐号管理框"); }

  void Click(const char16_t* button) { Find<QPushButton>(button)->click(); }
  void ClickLabel(const char16_t* label) {
    QLabel* target = Find<QLabel>(label);
    // Sent with sendEvent, so the label's handlers run before this returns. The release reports no
    // buttons held, as a real release does.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3),
                        target->mapToGlobal(QPointF(3, 3)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }
  // Chooses the item with this GBK text; false when there is none.
  static bool Choose(QComboBox* box, const std::string& text) {
    // The GBK text is converted to Qt text and must match an item exactly. setCurrentIndex then
    // emits the box's change signals, so the operator box refills the server box.
    const int at = box->findText(TextToQString(text), Qt::MatchExactly);
    if (at < 0) return false;
    box->setCurrentIndex(at);
    return true;
  }
  static std::vector<std::string> Items(QComboBox* box) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(QStringToText(box->itemText(i)));
    return items;
  }
  std::vector<std::string> ListItems() {
    std::vector<std::string> items;
    for (int i = 0; i < List()->count(); ++i)
      items.push_back(QStringToText(List()->item(i)->text()));
    return items;
  }

  // Fills the add/modify panel and commits it.
  void FillAndCommit(const std::string& op, const std::string& server, const std::string& account,
                     const std::string& password) {
    // An empty operator or server leaves that box as it is, so a modify keeps what the panel
    // loaded.
    if (!op.empty()) Choose(Operators(), op);
    if (!server.empty()) Choose(Servers(), server);
    AccountBox()->setText(TextToQString(account));
    PasswordBox()->setText(TextToQString(password));
    Click(u"添加按钮1");
  }

  void DoubleClick(int row) {
    List()->setCurrentRow(row);
    // The current row is set first, so a handler that reads the current row sees the clicked one.
    emit List()->itemDoubleClicked(List()->item(row));
  }
  // The log box as GBK text, CR LF line ends.
  std::string Log() {
    QString text = Find<QPlainTextEdit>(u"日志编辑框")->toPlainText();
    // QPlainTextEdit uses bare LF, so line ends are widened to match the expected CR LF text.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QStringToText(text);
  }
  // Types into the captcha box and presses Enter there.
  void EnterCaptcha(const std::string& text) {
    CaptchaBox()->setText(TextToQString(text));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(CaptchaBox(), &press);
    QCoreApplication::sendEvent(CaptchaBox(), &release);
  }
  // Runs action once, from a timer, as soon as ready() holds. A login's waits run nested inside
  // the test's own wait, so the test answers them from events, as a user does.
  void When(std::function<bool()> ready, std::function<void()> action) {
    // The timer has no parent and is kept in timers_ for the destructor to delete. It checks
    // ready() every 10 ms.
    auto* timer = new QTimer;
    timers_.emplace_back(timer);
    QObject::connect(timer, &QTimer::timeout, [timer, ready, action] {
      if (!ready()) return;
      // It stops before action() runs, so an action that pumps events cannot be started a second
      // time.
      timer->stop();
      action();
    });
    timer->start(10);
  }
  bool CaptchaShown() { return CaptchaPanel() && CaptchaPanel()->isVisible(); }

  bool WaitForLoginEnd(int timeout_ms = 60000) {
    // WaitPumpingUntil keeps events flowing while it waits, which lets the login's nested waits
    // and When() actions run.
    return WaitPumpingUntil([] { return !PortalLoginRunning(); }, timeout_ms);
  }
  bool WaitForPortalWaits(int timeout_ms = 60000) {
    return WaitPumpingUntil([] { return AccountManagerWindow::PortalWaitsPending() == 0; },
                            timeout_ms);
  }

 private:
  QPointer<AccountManagerWindow> window_;
  std::vector<QPointer<QTimer>> timers_;
};
