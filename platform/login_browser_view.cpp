/*
 * Builds the login browser view on one in-memory profile and keeps its cookies in step with the
 * program's cookie store. The shared profile, made on first use and parented to the application
 * object, pushes each cookie the browser adds or removes into SystemCookieStore, while
 * CopyProgramCookiesIn pushes the program's cookies the other way. The two converters translate
 * Chromium's leading-dot domains to and from host_only. Every navigation passes through Page,
 * which refuses non-web addresses before before_navigate sees them, and Navigate applies the same
 * IsWebAddress test to addresses the program opens.
 */
#include "platform/login_browser_view.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkCookie>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "platform/cookie_store.h"
#include "platform/text_codec.h"

namespace {

Cookie ToProgramCookie(const QNetworkCookie& c) {
  Cookie cookie;
  std::string domain = c.domain().toStdString();
  // A leading dot marks a domain cookie: ".site.test" becomes domain "site.test" with host_only
  // false.
  cookie.host_only = !domain.starts_with('.');
  if (!cookie.host_only) domain.erase(0, 1);
  cookie.domain = domain;
  // An empty path becomes "/"; a session cookie gets expires 0, any other its expiry in seconds
  // since the epoch.
  cookie.path = c.path().isEmpty() ? std::string("/") : c.path().toStdString();
  cookie.secure = c.isSecure();
  cookie.http_only = c.isHttpOnly();
  cookie.expires = c.isSessionCookie() ? 0 : c.expirationDate().toSecsSinceEpoch();
  cookie.name = c.name().toStdString();
  cookie.value = c.value().toStdString();
  return cookie;
}

QNetworkCookie ToBrowserCookie(const Cookie& c) {
  QNetworkCookie cookie(QByteArray::fromStdString(c.name), QByteArray::fromStdString(c.value));
  // A host-only cookie keeps its host without a leading dot; Chromium reads that as host-only.
  cookie.setDomain(QString::fromStdString(c.host_only ? c.domain : "." + c.domain));
  cookie.setPath(QString::fromStdString(c.path));
  cookie.setSecure(c.secure);
  cookie.setHttpOnly(c.http_only);
  // expires 0 sets no expiry date, so the cookie stays a session cookie in the browser.
  if (c.expires > 0) cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(c.expires));
  return cookie;
}

// The origin given with each cookie: its scheme follows secure, its host is the cookie's domain
// without a leading dot.
QUrl CookieOrigin(const Cookie& c) {
  return QUrl(QString::fromStdString((c.secure ? "https://" : "http://") + c.domain + "/"));
}

}  // namespace

class LoginBrowserView::Page : public QWebEnginePage {
 public:
  Page(QWebEngineProfile* profile, LoginBrowserView* view) : QWebEnginePage(profile, view), view_(view) {}

 protected:
  // Runs for the main frame and for subframes; a non-web address is refused before the handler is
  // asked, and when a handler is set its answer replaces the default decision.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override {
    if (!IsWebAddress(url)) return false;
    if (view_ && view_->handlers_.before_navigate) {
      return view_->handlers_.before_navigate(QStringToText(url.toString()));
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, is_main_frame);
  }

 private:
  // QPointer turns null once the view is destroyed, and the check above then falls back to the
  // default decision.
  QPointer<LoginBrowserView> view_;
};

LoginBrowserView::LoginBrowserView(QWidget* parent) : QWebEngineView(parent) {
  // The page's parent is this view, so it is destroyed with the view.
  auto* page = new Page(SharedProfile(), this);
  QWebEngineSettings* settings = page->settings();
  // The portals open the game's page in a new window, which we keep inside this view.
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  setPage(page);
  // The request is answered only by reporting its address; without a new_window handler it is
  // dropped silently.
  connect(page, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) {
            // Never calling openIn() leaves the request without a window.
            if (handlers_.new_window) {
              handlers_.new_window(QStringToText(request.requestedUrl().toString()));
            }
          });
  // loadFinished fires after a failed load too, so document_complete does not mean the page
  // loaded.
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
    if (handlers_.document_complete) handlers_.document_complete();
  });
}

LoginBrowserView::~LoginBrowserView() = default;

void LoginBrowserView::SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

void LoginBrowserView::Navigate(std::string_view address) {
  const QUrl url(TextToQString(address));
  if (!IsWebAddress(url)) return;
  setUrl(url);
}

std::string LoginBrowserView::CurrentAddress() const { return QStringToText(url().toString()); }

// The scheme is compared without regard to case; an http or https address with no host is refused.
bool LoginBrowserView::IsWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    return !url.host().isEmpty();
  }
  return url.toString() == QLatin1String("about:blank");
}

QWebEngineProfile* LoginBrowserView::SharedProfile() {
  // A static QPointer: the profile is made on the first call and made again if it is ever
  // destroyed; its parent is the application object.
  static QPointer<QWebEngineProfile> profile;
  if (profile) return profile;
  // Without a storage name the profile is off the record: nothing of it reaches the disk.
  profile = new QWebEngineProfile(QCoreApplication::instance());
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  // The portals' pages, their error pages too, in the language of the program whatever the
  // system's language.
  profile->setHttpAcceptLanguage(QStringLiteral("zh-CN,zh;q=0.9"));
  // Every download is cancelled as soon as it is requested.
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  QWebEngineCookieStore* cookies = profile->cookieStore();
  QObject::connect(cookies, &QWebEngineCookieStore::cookieAdded, profile,
                   [](const QNetworkCookie& cookie) {
                     SystemCookieStore()->SetCookie(ToProgramCookie(cookie));
                   });
  QObject::connect(cookies, &QWebEngineCookieStore::cookieRemoved, profile,
                   [](const QNetworkCookie& cookie) {
                     Cookie gone = ToProgramCookie(cookie);
                     gone.expires = 1;  // in the past: the store drops it
                     SystemCookieStore()->SetCookie(gone);
                   });
  return profile;
}

void LoginBrowserView::CopyProgramCookiesIn() {
  QWebEngineCookieStore* cookies = SharedProfile()->cookieStore();
  // Nothing is removed from the browser first, so cookies the browser holds that the program's
  // store lacks stay in it.
  for (const Cookie& cookie : SystemCookieStore()->AllCookies()) {
    cookies->setCookie(ToBrowserCookie(cookie), CookieOrigin(cookie));
  }
}
