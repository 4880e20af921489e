#pragma once
// "游戏登陆": the game accounts as a check list, the panel to add or modify one, the refresh of
// the server lists, the log box of the portal login, and the captcha panel. A double-click on
// an account logs it in through its portal (login/portal_login.h).
//
// The window deletes itself when closed, so it is created with new (owned by the main window).
// Handlers that wait for the portals run from the event loop, never on the window's own stack,
// so the window may close while they wait.
#include <QWidget>

#include <optional>

#include "core/account_record.h"
#include "login/portal_login.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class AccountManagerWindow : public QWidget, public PortalLoginView {
  Q_OBJECT

 public:
  explicit AccountManagerWindow(QWidget* parent = nullptr);
  ~AccountManagerWindow() override;

  // Server.ini (written when missing), the operators, an empty server box, and the accounts of
  // Account.txt.
  void OnAccountManagerCreated();
  void LoadOperators();
  void LoadServers();
  void OnOperatorSelected();
  // Refreshes the chosen operator's server list from its portal, then refills the server box.
  void UpdateServerList();
  void OnClosePanel();
  void OnCommitAccount();
  void OnInvertChecks();
  void OnAccountListDoubleClick();
  void OnAddAccount();
  void OnModifyAccount();
  void OnDeleteAccount();
  void OnCaptchaKey(int key);
  void RefreshCaptcha();

  // Server-list and captcha refreshes posted and not yet finished (for tests).
  static int PortalWaitsPending();

  // PortalLoginView
  void AppendLoginLog(std::string_view text) override;
  void ClearLoginLog() override;
  void ClearCaptchaBox() override;
  void ShowCaptcha(const DecodedImage& picture) override;
  void HideCaptcha() override;
  void CloseAfterLogin() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddListItem(const std::string& text);
  // Places the panel's controls for the font and the items the boxes hold; the panel and the
  // window grow when they need to.
  void FitAccountPanel();

  QListWidget* account_list_;
  QPlainTextEdit* log_box_;
  QFrame* account_panel_;
  QLabel* title_;
  QLabel* close_label_;
  QLabel* captions_;
  QComboBox* operator_box_;
  QPushButton* update_button_;
  QComboBox* server_box_;
  QLineEdit* account_box_;
  QLineEdit* password_box_;
  QPushButton* commit_button_;
  QFrame* captcha_panel_;
  QLabel* captcha_picture_;
  QLineEdit* captcha_box_;
  // The account whose operator and server 修改 put into the boxes, until the user chooses
  // another in either.
  std::optional<AccountRecord> place_as_held_;
};
