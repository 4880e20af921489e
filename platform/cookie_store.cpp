/*
 * Keeps the run's cookies in a libcurl share handle that shares cookie data only, so every easy
 * handle passed to AttachTo reads and fills the same jar. A private easy handle, control_, sits on
 * the same share. The store lists cookies through it as Netscape-format lines, parses them into
 * Cookie values, and adds or clears cookies by sending it such lines. libcurl calls Lock and
 * Unlock around each use of the shared data. control_mutex_ keeps two threads from using control_
 * at once.
 */
#include "platform/cookie_store.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>

#include "platform/http_client.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    fields.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// One line of libcurl's cookie list (the Netscape cookie file format).
bool ParseCookieLine(std::string_view line, Cookie& cookie) {
  constexpr std::string_view kHttpOnly = "#HttpOnly_";
  cookie = Cookie{};
  // libcurl marks HttpOnly cookies with this prefix on the domain field.
  if (line.substr(0, kHttpOnly.size()) == kHttpOnly) {
    cookie.http_only = true;
    line.remove_prefix(kHttpOnly.size());
  }
  std::vector<std::string> f = SplitTabs(line);
  // The fields are domain, subdomain flag, path, secure, expiry, name and an optional value; fewer
  // than six fields is no cookie.
  if (f.size() < 6) return false;
  std::string domain = f[0];
  while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
  cookie.domain = Lower(domain);
  cookie.host_only = f[1] != "TRUE";
  cookie.path = f[2];
  cookie.secure = f[3] == "TRUE";
  cookie.expires = std::strtoll(f[4].c_str(), nullptr, 10);
  cookie.name = f[5];
  cookie.value = f.size() > 6 ? f[6] : std::string();
  return true;
}

bool HasLineBreakOrTab(std::string_view s) {
  return s.find_first_of("\t\r\n") != std::string_view::npos;
}

bool IsIpAddress(std::string_view host) {
  // Any host with a colon is taken as an IPv6 address; otherwise an address has only digits and
  // dots.
  if (host.find(':') != std::string_view::npos) return true;
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool DomainMatches(const Cookie& cookie, std::string_view host) {
  if (host == cookie.domain) return true;
  // Host-only cookies and IP hosts need an exact match. Otherwise domain "qq.com" matches
  // "a.qq.com" but not "aqq.com", because the byte before the suffix must be a dot.
  if (cookie.host_only || IsIpAddress(host)) return false;
  return host.size() > cookie.domain.size() &&
         host.substr(host.size() - cookie.domain.size()) == cookie.domain &&
         host[host.size() - cookie.domain.size() - 1] == '.';
}

bool PathMatches(std::string_view cookie_path, std::string_view request_path) {
  if (request_path == cookie_path) return true;
  if (request_path.substr(0, cookie_path.size()) != cookie_path) return false;
  // Here the request path is the longer one. Cookie path "/a" matches "/a/b" but not "/ab"; cookie
  // path "/a/" matches "/a/b".
  return cookie_path.back() == '/' || request_path[cookie_path.size()] == '/';
}

bool Expired(const Cookie& cookie, int64_t now) {
  // An expiry of 0 marks a session cookie, which never expires during the run.
  return cookie.expires != 0 && cookie.expires <= now;
}

struct UrlParts {
  std::string scheme, host, path;
};

bool SplitUrl(std::string_view url, UrlParts& parts) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = curl_url_set(u, CURLUPART_URL, std::string(url).c_str(),
                         CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) == CURLUE_OK;
  auto get = [&](CURLUPart what, std::string& out) {
    char* text = nullptr;
    if (curl_url_get(u, what, &text, 0) != CURLUE_OK) return false;
    out = text;
    curl_free(text);
    return true;
  };
  // Stops at the first part libcurl cannot give; parts read before it stay set.
  ok = ok && get(CURLUPART_SCHEME, parts.scheme) && get(CURLUPART_HOST, parts.host) &&
       get(CURLUPART_PATH, parts.path);
  curl_url_cleanup(u);
  parts.scheme = Lower(parts.scheme);
  parts.host = Lower(parts.host);
  // A URL with no path gets "/".
  if (parts.path.empty() || parts.path[0] != '/') parts.path = "/" + parts.path;
  return ok;
}

}  // namespace

// One mutex for each kind of lock data, indexed by curl_lock_data.
CookieStore::CookieStore() : locks_(new std::mutex[CURL_LOCK_DATA_LAST]) {
  EnsureCurlReady();
  share_ = curl_share_init();
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieStore::Lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieStore::Unlock);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  // Only cookie data is shared; connections and DNS stay with each handle.
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  control_ = curl_easy_init();
  // control_ joins the share, so the cookie list it reads is the jar that every attached handle
  // uses.
  curl_easy_setopt(control_, CURLOPT_SHARE, share_);
}

CookieStore::~CookieStore() {
  // The easy handle goes first, because libcurl will not clean up a share that is still in use.
  curl_easy_cleanup(control_);
  curl_share_cleanup(share_);
}

void CookieStore::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<CookieStore*>(self)->locks_[data].lock();
}

void CookieStore::Unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<CookieStore*>(self)->locks_[data].unlock();
}

void CookieStore::AttachTo(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_SHARE, share_);
  // An empty file name switches the cookie engine on without reading any file.
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

std::vector<Cookie> CookieStore::AllCookies() const {
  std::vector<Cookie> cookies;
  struct curl_slist* list = nullptr;
  {
    // An easy handle must not be used by two threads at once.
    std::lock_guard<std::mutex> lock(control_mutex_);
    curl_easy_getinfo(control_, CURLINFO_COOKIELIST, &list);
  }
  const int64_t now = std::time(nullptr);
  for (struct curl_slist* item = list; item; item = item->next) {
    Cookie cookie;
    if (ParseCookieLine(item->data, cookie) && !Expired(cookie, now)) cookies.push_back(cookie);
  }
  curl_slist_free_all(list);
  return cookies;
}

std::vector<Cookie> CookieStore::CookiesForUrl(std::string_view url) const {
  UrlParts parts;
  if (!SplitUrl(url, parts)) return {};
  std::vector<Cookie> matching;
  for (Cookie& cookie : AllCookies()) {
    if (!DomainMatches(cookie, parts.host) || !PathMatches(cookie.path, parts.path)) continue;
    if (cookie.secure && parts.scheme != "https") continue;
    matching.push_back(std::move(cookie));
  }
  // stable_sort keeps the store's order among cookies with paths of equal length.
  std::stable_sort(matching.begin(), matching.end(),
                   [](const Cookie& a, const Cookie& b) { return a.path.size() > b.path.size(); });
  return matching;
}

bool CookieStore::SetCookie(const Cookie& cookie) {
  std::string domain = cookie.domain;
  while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
  std::string path = cookie.path.empty() ? "/" : cookie.path;
  if (domain.empty() || cookie.name.empty() || HasLineBreakOrTab(domain) ||
      HasLineBreakOrTab(path) || HasLineBreakOrTab(cookie.name) ||
      HasLineBreakOrTab(cookie.value) || cookie.name.front() == '#') {
    return false;
  }
  // The line uses the field order that ParseCookieLine reads back. A name starting with '#' is
  // refused above because it would turn the line into a comment.
  std::string line = cookie.http_only ? "#HttpOnly_" : "";
  line += Lower(domain) + '\t' + (cookie.host_only ? "FALSE" : "TRUE") + '\t' + path + '\t' +
          (cookie.secure ? "TRUE" : "FALSE") + '\t' + std::to_string(cookie.expires) + '\t' +
          cookie.name + '\t' + cookie.value;
  return Command(line);
}

// libcurl's "ALL" command erases every cookie held in memory.
void CookieStore::Clear() { Command("ALL"); }

bool CookieStore::Command(const std::string& command) {
  std::lock_guard<std::mutex> lock(control_mutex_);
  return curl_easy_setopt(control_, CURLOPT_COOKIELIST, command.c_str()) == CURLE_OK;
}

std::shared_ptr<CookieStore> SystemCookieStore() {
  // Created on the first call; each caller gets its own reference.
  static const std::shared_ptr<CookieStore> store = std::make_shared<CookieStore>();
  return store;
}
