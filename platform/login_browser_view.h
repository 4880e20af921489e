#pragma once
// The login browser control: a Chromium view with the events the login browser window watches
// (before navigating, a new window, the page complete), on one program-wide profile whose cookies
// are copied both ways with the program's cookie store, so the HTTP requests of a web login carry
// what the user's login on the page set, and the browser carries the program's own logins.
//
// The view opens web pages only: an address of any other kind (a local file, a program's
// protocol) is refused before it loads, new windows never become windows of their own, and
// nothing is downloaded.
#include <QWebEngineView>

#include <functional>
#include <string>
#include <string_view>

class QWebEngineProfile;

class LoginBrowserView : public QWebEngineView {
  Q_OBJECT

 public:
  // Addresses are GBK texts. Handlers run inside the browser's callbacks: they decide and post
  // their work, they never wait.
  struct Handlers {
    // Before any navigation of the page or one of its frames; false cancels it.
    std::function<bool(const std::string& address)> before_navigate;
    // The page asked for a new window with this address; no window is made.
    std::function<void(const std::string& address)> new_window;
    // The page finished loading (successfully or not).
    std::function<void()> document_complete;
  };

  explicit LoginBrowserView(QWidget* parent = nullptr);
  ~LoginBrowserView() override;

  void SetHandlers(Handlers handlers);

  // Opens an address in this view; an address that is not a web page is ignored.
  void Navigate(std::string_view address);
  std::string CurrentAddress() const;

  // The profile every login browser shares for the run (in memory only).
  static QWebEngineProfile* SharedProfile();
  // Copies every cookie of the program's cookie store into the browser.
  static void CopyProgramCookiesIn();

  // Web pages only: http, https and about:blank.
  static bool IsWebAddress(const QUrl& url);

 private:
  class Page;
  Handlers handlers_;
};
