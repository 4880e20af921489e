#include "login/login_browser_window.h"

#include <QAction>
#include <QResizeEvent>
#include <cmath>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

#include "core/account_list.h"
#include "core/account_session.h"
#include "login/page_document.h"
#include "login/portal_settings.h"
#include "login/web_login.h"
#include "platform/fiber.h"
#include "platform/login_browser_view.h"
#include "platform/message_box.h"
#include "platform/text_codec.h"

namespace {

struct ToolbarButton {
  const char16_t* caption;
  QStyle::StandardPixmap picture;
};

constexpr ToolbarButton kToolbarButtons[] = {
    {u"后退", QStyle::SP_ArrowBack},          {u"前进", QStyle::SP_ArrowForward},
    {u"停止", QStyle::SP_BrowserStop},        {u"刷新", QStyle::SP_BrowserReload},
    {u"主页", QStyle::SP_DirHomeIcon},        {u"空间", QStyle::SP_DesktopIcon},
    {u"朋友", QStyle::SP_DirLinkIcon},        {u"论坛", QStyle::SP_MessageBoxInformation},
    {u"游戏", QStyle::SP_MediaPlay},          {u"搜索", QStyle::SP_FileDialogContentsView},
};

}  // namespace

LoginBrowserWindow::LoginBrowserWindow(QWidget* parent) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral(u"网页窗口"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(kWidth, kHeight);

  BuildToolbar();
  browser_ = new LoginBrowserView(this);
  browser_->setObjectName(QStringLiteral(u"登录浏览器"));
  browser_->setGeometry(0, 40, 774, 380);

  notice_ = new QFrame(this);
  notice_->setObjectName(QStringLiteral(u"登陆中外形框"));
  notice_->setFrameShape(QFrame::Box);
  notice_->setAutoFillBackground(true);
  notice_->setGeometry(296, 208, 192, 47);
  notice_picture_ = new QLabel(notice_);
  notice_picture_->setObjectName(QStringLiteral(u"图片框4"));
  notice_picture_->setGeometry(8, 8, 31, 31);
  notice_picture_->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(31, 31));
  notice_label_ = new QLabel(QStringLiteral(u"游戏登陆中，请稍后..."), notice_);
  notice_label_->setObjectName(QStringLiteral(u"加载标签2"));
  notice_label_->setGeometry(48, 12, 136, 24);
  notice_->hide();

  // Events are taken where the browser raises them; anything that waits or shows a box is
  // posted to the event loop.
  QPointer<LoginBrowserWindow> self(this);
  LoginBrowserView::Handlers handlers;
  handlers.before_navigate = [self](const std::string& address) {
    return self ? self->OnBrowserBeforeNavigate(address) : true;
  };
  handlers.new_window = [self](const std::string& address) {
    if (self) self->OnBrowserNewWindow(address);
  };
  handlers.document_complete = [self] {
    QMetaObject::invokeMethod(
        self, [self] { if (self) self->OnBrowserDocumentComplete(); }, Qt::QueuedConnection);
  };
  browser_->SetHandlers(std::move(handlers));

  // The program's own logins travel with the browser's pages.
  LoginBrowserView::CopyProgramCookiesIn();
  browser_->Navigate(LoginBrowserPageSettings().start_page);
}

LoginBrowserWindow::~LoginBrowserWindow() = default;

void LoginBrowserWindow::BuildToolbar() {
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName(QStringLiteral(u"顶部工具条"));
  toolbar_->setGeometry(8, 8, 636, 28);
  toolbar_->setIconSize(QSize(24, 24));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (int i = 0; i < static_cast<int>(std::size(kToolbarButtons)); ++i) {
    const ToolbarButton& button = kToolbarButtons[i];
    QAction* action = toolbar_->addAction(style()->standardIcon(button.picture),
                                          QString::fromUtf16(button.caption));
    if (i == 7) action->setToolTip(QStringLiteral(u"官方论坛"));
    connect(action, &QAction::triggered, this, [this, i] { OnBrowserToolbar(i); });
  }
  // Wide enough for every button at the font's width, none hidden behind the extension.
  toolbar_->resize(std::max(toolbar_->width(), toolbar_->sizeHint().width()), toolbar_->height());
}

void LoginBrowserWindow::OnBrowserToolbar(int index) {
  const LoginBrowserPages pages = LoginBrowserPageSettings();
  switch (index) {
    case 0: browser_->back(); break;
    case 1: browser_->forward(); break;
    case 2: browser_->stop(); break;
    case 3: browser_->reload(); break;
    case 4: browser_->Navigate(pages.home_page); break;
    case 5: browser_->Navigate(QzoneAppPageAddress()); break;
    case 6: browser_->Navigate(PengyouAppPageAddress()); break;
    case 7: browser_->Navigate(pages.start_page); break;
    case 8:
      if (const AccountSession* session = SessionAt(g_selected_account)) {
        LoginBrowserView::CopyProgramCookiesIn();
        browser_->Navigate(session->connection.game_url);
      }
      break;
    case 9: browser_->Navigate(pages.search_page); break;
    default: break;
  }
}

bool LoginBrowserWindow::OnBrowserBeforeNavigate(const std::string& address) {
  if (!NoteBrowserAddress(address)) return true;
  // The box waits for the user: never inside the browser's callback.
  QPointer<LoginBrowserWindow> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        StartFiber([self] {
          if (self) self->RefuseListedQq();
        });
      },
      Qt::QueuedConnection);
  return false;
}

void LoginBrowserWindow::RefuseListedQq() {
  QPointer<LoginBrowserWindow> self(this);
  browser_->Navigate("about:blank");
  MessageBox::Show("此QQ号已经登录！", "提示", MessageIcon::kInformation);
  if (self) browser_->Navigate(LoginBrowserPageSettings().start_page);
}

void LoginBrowserWindow::OnBrowserNewWindow(const std::string& address) {
  if (g_browser_popup_url.empty() && NamesGameAppPage(address)) {
    g_browser_popup_url = address;
    browser_->Navigate("about:blank");
    browser_->Navigate(address);
    return;
  }
  // Any other window the page opens stays in this browser as well.
  browser_->Navigate(address);
}

void LoginBrowserWindow::OnBrowserDocumentComplete() {
  if (g_browser_qq.empty() || !NamesGameAppPage(browser_->CurrentAddress())) return;
  notice_->show();
  notice_->raise();
  // The login waits (the page, the game server): in a fiber of its own, never inside the
  // browser's callback.
  QPointer<LoginBrowserWindow> self(this);
  StartFiber([self] {
    if (!self) return;
    const int32_t result = self->WebLogin();
    if (!self) return;
    if (result == 1) {
      self->close();
      return;
    }
    self->notice_->hide();
  });
}

int32_t LoginBrowserWindow::WebLogin() {
  if (g_web_login_busy == 1) return 0;
  // Reading the page waits: the window may be closed by the time it returns.
  QPointer<LoginBrowserWindow> self(this);
  QPointer<QLabel> label(notice_label_);
  QPointer<QFrame> notice(notice_);
  std::string page;
  {
    PageDocument document;
    document.AttachToWindow(browser_);
    page = document.BodyOuterHtml();
    document.Destroy();
  }
  if (!self) return 0;
  WebLoginView view;
  view.show_progress = [label](const std::string& text) {
    if (label) label->setText(TextToQString(text));
  };
  view.hide_notice = [notice] {
    if (notice) notice->hide();
  };
  return WebLoginFromPage(std::move(page), view);
}

void LoginBrowserWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  OnBrowserResized();
}

void LoginBrowserWindow::OnBrowserResized() {
  if (!browser_ || !notice_) return;
  browser_->setGeometry(0, 40, width() - 6, height() - 70);
  const int left = static_cast<int>(std::floor(browser_->width() / 2.0 - 100));
  const int top = static_cast<int>(std::floor(browser_->height() / 2.0 - 60));
  notice_->move(left, top);
}
