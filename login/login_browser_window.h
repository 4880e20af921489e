#pragma once
// "网页窗口": the portal's own pages in an embedded browser. The user logs in there; when the
// browser reaches the game's application page for a QQ number taken from the portal's jump
// address, the web login (login/web_login.h) brings that account online and the window closes.
//
// The window deletes itself when closed. Browser events only note state and post their work; the
// web login runs from the event loop, so the window may close while it waits.
#include <QDialog>

#include <cstdint>
#include <string>

class LoginBrowserView;
class QFrame;
class QLabel;
class QToolBar;

class LoginBrowserWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 780;
  static constexpr int kHeight = 450;

  explicit LoginBrowserWindow(QWidget* parent = nullptr);
  ~LoginBrowserWindow() override;

  // The toolbar's buttons by index (0 to 9); another index does nothing.
  void OnBrowserToolbar(int index);
  // Browser events; the window connects them itself, tests may call them directly.
  bool OnBrowserBeforeNavigate(const std::string& address);
  void OnBrowserNewWindow(const std::string& address);
  void OnBrowserDocumentComplete();
  void OnBrowserResized();
  // Reads the page the browser shows and runs the game steps; 1 when the account came online.
  int32_t WebLogin();

  LoginBrowserView* browser() const { return browser_; }
  QToolBar* toolbar() const { return toolbar_; }
  QFrame* loginNotice() const { return notice_; }
  QLabel* noticeLabel() const { return notice_label_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildToolbar();
  void RefuseListedQq();

  QToolBar* toolbar_ = nullptr;
  LoginBrowserView* browser_ = nullptr;
  QFrame* notice_ = nullptr;
  QLabel* notice_picture_ = nullptr;
  QLabel* notice_label_ = nullptr;
};
