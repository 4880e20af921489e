/*
 * Runs each HTTP request on a detached worker thread through libcurl and waits for it, serving GUI
 * events while waiting on the GUI thread. Caller and worker share an HttpRequestBlock: the worker
 * takes the request fields, performs the exchange and records body, cookies and error under the
 * block's mutex; a caller whose wait ran out sets given_up, which aborts the exchange and keeps
 * the late result from being stored. A count of running workers lets shutdown wait for them. URL,
 * cookie and marker helpers sit alongside.
 */
#include "core/http_client.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/cookie_store.h"
#include "platform/http_client.h"
#include "platform/wait_pumping.h"

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr char kDefaultAccept[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
// Used when a caller passes zero or a negative timeout, and always by RunBoundedHttpRequest.
constexpr int kDefaultTimeoutSeconds = 90;
// A given-up worker is aborted by its progress callback; this only bounds a worker whose
// caller can no longer give it up.
constexpr int kWorkerGraceSeconds = 30;

// Raised before a worker thread starts and lowered when it ends; CountedHttpWorker adds threads
// started elsewhere, so EndHttpWorkers waits for those too.
std::atomic<int> g_workers_running{0};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  return Lower(text).find(Lower(part)) != std::string::npos;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string WithoutBlanks(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (!IsBlank(c)) out.push_back(c);
  }
  return out;
}

// Where the host part starts, and whether the address is a secure one.
size_t HostStart(std::string_view url, bool* secure) {
  size_t plain = url.find("http://");
  size_t tls = url.find("https://");
  if (tls != std::string_view::npos && (plain == std::string_view::npos || tls < plain)) {
    if (secure) *secure = true;
    return tls + 8;
  }
  if (secure) *secure = false;
  return plain == std::string_view::npos ? 0 : plain + 7;
}

bool IsSecureUrl(std::string_view url) {
  bool secure = false;
  HostStart(url, &secure);
  return secure;
}

// libcurl takes an address only in its strict form; the callers put texts into paths as they
// are, so bytes that may not stand in an address are escaped the way browsers do.
std::string EscapePath(std::string_view path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    // Control bytes, the space, DEL, bytes above it and the listed marks become "%" and two
    // upper-case hex digits: a space gives "%20", the byte 0xD6 gives "%D6".
    if (c <= 0x20 || c >= 0x7F ||
        std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Splits on "\n", trims each line (dropping its "\r") and drops empty lines, so "A: 1\r\n\r\nB: 2"
// gives two lines.
std::vector<std::string> HeaderLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The "name=value" pairs of the Set-Cookie headers, joined by "; ". A cookie with an empty
// value is left out.
std::string CollectSetCookies(const std::vector<std::string>& header_lines) {
  std::string collected;
  for (const std::string& line : header_lines) {
    size_t colon = line.find(':');
    if (colon == std::string::npos || Lower(Trim(line.substr(0, colon))) != "set-cookie") continue;
    std::string_view rest = std::string_view(line).substr(colon + 1);
    // Only the part before the first ";" is kept, so attributes such as Path or Expires are
    // dropped.
    std::string pair = Trim(rest.substr(0, rest.find(';')));
    size_t equals = pair.find('=');
    if (equals == std::string::npos || Trim(pair.substr(equals + 1)).empty()) continue;
    if (!collected.empty()) collected += "; ";
    collected += pair;
  }
  return collected;
}

// Always marks the block done and wakes its waiters, but stores the result only while the caller
// still waits; a given-up request's result is never stored.
void Record(HttpRequestBlock& block, std::string cookies, Bytes body, bool cut = false,
            std::string error = {}) {
  {
    std::lock_guard<std::mutex> lock(block.mutex);
    if (!block.given_up) {
      block.received_cookies = std::move(cookies);
      block.body_bytes = std::move(body);
      block.body_cut = cut;
      block.error = std::move(error);
    }
    block.done = true;
  }
  block.ended.notify_all();
  // The condition variable serves waits on other threads; WakeWaits serves the pumping wait of the
  // GUI thread.
  WakeWaits();
}

bool OnGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool WaitForWorker(HttpRequestBlock& block, int timeout_ms) {
  // On the GUI thread the wait keeps serving events until the block is done or the time runs out.
  if (OnGuiThread()) return WaitPumpingUntil([&block] { return block.done.load(); }, timeout_ms);
  // A worker thread of our own (the advertisement fetch) has no events to serve.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(block.mutex);
  while (!block.done) {
    // Waits at most 100 ms at a time so that quitting is noticed, since nothing notifies the block
    // of it.
    if (IsQuitting() || Clock::now() >= deadline) return false;
    block.ended.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
  }
  return true;
}

}  // namespace

Bytes HttpRequest(const std::string& url, const std::string& verb, const std::string& headers,
                  const std::string& body, int timeout_seconds, const std::string& cookie_text,
                  std::string* received_cookies) {
  return RunHttpRequest(url, verb, headers, body, timeout_seconds, cookie_text, true,
                        RequestProxy(g_proxy.Get()), received_cookies);
}

namespace {

// Starts the worker and waits for it; null when it gave no result in time.
std::shared_ptr<HttpRequestBlock> RunWorker(HttpRequestFields fields, int timeout_seconds) {
  // Zero or less means 90 seconds, and a day is the upper bound. The worker gets 30 seconds more
  // than the caller waits, so 90 becomes a 120-second worker limit.
  if (timeout_seconds <= 0) timeout_seconds = kDefaultTimeoutSeconds;
  timeout_seconds = std::min(timeout_seconds, 24 * 3600);
  fields.limit_seconds = timeout_seconds + kWorkerGraceSeconds;
  auto block = std::make_shared<HttpRequestBlock>();
  block->request = std::move(fields);

  // Counted before the thread exists so EndHttpWorkers cannot miss it; a thread that fails to
  // start takes the count back.
  ++g_workers_running;
  try {
    std::thread(HttpWorkerThread, block).detach();
  } catch (const std::system_error&) {
    --g_workers_running;
    return nullptr;
  }
  // The wait's outcome is ignored and done is read again under the lock, because the worker may
  // finish just after the wait ends.
  WaitForWorker(*block, timeout_seconds * 1000);

  std::lock_guard<std::mutex> lock(block->mutex);
  if (!block->done) {
    // Set under the mutex Record takes: either the result is already recorded, or the worker will
    // find given_up and store nothing.
    block->given_up = true;
    return nullptr;
  }
  return block;
}

HttpRequestFields RequestFields(const std::string& url, const std::string& verb,
                                const std::string& headers, const std::string& body,
                                const ProxySetting& proxy) {
  HttpRequestFields request;
  request.url = url;
  request.verb = verb;
  request.body = body;
  request.proxy_address = proxy.address;
  request.headers = headers;
  request.proxy_user = proxy.user;
  request.proxy_password = proxy.password;
  return request;
}

}  // namespace

// An empty result stands for failure and timeout alike; received_cookies is filled only when
// cookies are wanted and the worker finished in time.
Bytes RunHttpRequest(const std::string& url, const std::string& verb, const std::string& headers,
                     const std::string& body, int timeout_seconds, const std::string& cookie_text,
                     bool want_cookies, const ProxySetting& proxy, std::string* received_cookies) {
  if (received_cookies) received_cookies->clear();
  HttpRequestFields request = RequestFields(url, verb, headers, body, proxy);
  request.cookie_text = cookie_text;
  request.want_cookies = want_cookies;
  std::shared_ptr<HttpRequestBlock> block = RunWorker(std::move(request), timeout_seconds);
  if (!block) return {};
  if (want_cookies && received_cookies) *received_cookies = std::move(block->received_cookies);
  return std::move(block->body_bytes);
}

BoundedHttpResult RunBoundedHttpRequest(const std::string& url, const std::string& verb,
                                        const std::string& headers, const std::string& body,
                                        const ProxySetting& proxy, size_t body_limit) {
  HttpRequestFields request = RequestFields(url, verb, headers, body, proxy);
  request.no_cookies = true;
  request.body_limit = body_limit;
  std::shared_ptr<HttpRequestBlock> block = RunWorker(std::move(request), 0);
  // A null block means a timeout or a thread that could not start; both are reported with the
  // default limit's seconds.
  if (!block) return {{}, false, "超过" + std::to_string(kDefaultTimeoutSeconds) + "秒没有回应"};
  return {std::move(block->body_bytes), block->body_cut, std::move(block->error)};
}

// The worker drops its share of the block before the count goes down, so a count of zero means no
// worker holds a block any more.
void HttpWorkerThread(std::shared_ptr<HttpRequestBlock> block) {
  HttpWorker(*block);
  block.reset();
  --g_workers_running;
}

int HttpWorkersRunning() { return g_workers_running.load(); }

CountedHttpWorker::CountedHttpWorker() { ++g_workers_running; }
CountedHttpWorker::~CountedHttpWorker() { --g_workers_running; }

bool EndHttpWorkers(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (HttpWorkersRunning() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void HttpWorker(HttpRequestBlock& block) {
  HttpRequestFields taken;
  {
    std::lock_guard<std::mutex> lock(block.mutex);
    taken = std::move(block.request);
  }

  const std::string verb = Upper(taken.verb);
  // An empty verb is run as GET; only GET and POST are run at all.
  if (!verb.empty() && verb != "GET" && verb != "POST") {
    Record(block, {}, {}, false, "不支持的请求方法");
    return;
  }
  const bool secure = IsSecureUrl(taken.url);
  const std::string host = UrlHost(taken.url, false);
  int port = UrlPort(taken.url);
  const int default_port = secure ? 443 : 80;
  // An out-of-range port, such as the 0 that atoi gives for "host:abc", falls back to the scheme's
  // port.
  if (port <= 0 || port > 65535) port = default_port;

  HttpExchange exchange;
  exchange.url = (secure ? "https://" : "http://") + host;
  if (port != default_port) exchange.url += ":" + std::to_string(port);
  exchange.url += EscapePath(UrlPath(taken.url));
  exchange.method = verb == "POST" ? "POST" : "GET";
  exchange.user_agent = kUserAgent;
  exchange.limit_seconds = taken.limit_seconds;
  exchange.body_limit = taken.body_limit;
  exchange.proxy = WithoutBlanks(taken.proxy_address);
  if (!exchange.proxy.empty()) {
    // A proxy credential that is all blanks is sent as empty; one with text is sent untrimmed.
    exchange.proxy_user = Trim(taken.proxy_user).empty() ? "" : taken.proxy_user;
    exchange.proxy_password = Trim(taken.proxy_password).empty() ? "" : taken.proxy_password;
  }

  std::string header_text = taken.headers;
  // The caller's headers are closed with CRLF so each default lands on a line of its own.
  if (!header_text.empty() && header_text.back() != '\n') header_text += "\r\n";
  // Each default is added only when its name followed by ": " appears nowhere in the headers, in
  // any case.
  if (!ContainsIgnoringCase(header_text, "Accept: ")) {
    header_text += std::string(kDefaultAccept) + "\r\n";
  }
  if (!ContainsIgnoringCase(header_text, "Referer: ")) {
    header_text += "Referer: " + taken.url + "\r\n";
  }
  if (!ContainsIgnoringCase(header_text, "Accept-Language: ")) {
    header_text += "Accept-Language: zh-cn\r\n";
  }
  exchange.headers = HeaderLines(header_text);

  // A request with cookie text of its own neither sends nor keeps the store's cookies.
  if (taken.no_cookies) {
    // Neither a Cookie header nor a store: nothing goes out and nothing is kept.
  } else if (!Trim(taken.cookie_text).empty()) {
    exchange.headers.push_back("Cookie: " + taken.cookie_text);
  } else {
    exchange.cookies = SystemCookieStore();
  }

  if (exchange.method == "POST") {
    exchange.body = std::move(taken.body);
    // libcurl adds the form Content-Type (unless the caller gave one) and the Content-Length
    // of a body itself, and only to the POST, not to the GET that a redirect turns it into.
    // An empty POST carries neither.
    if (exchange.body.empty()) {
      // A header name with nothing after the colon tells libcurl to leave that header out.
      exchange.headers.push_back("Content-Length:");
      if (!ContainsIgnoringCase(header_text, "Content-Type: ")) {
        exchange.headers.push_back("Content-Type:");
      }
    }
    // The empty Expect keeps libcurl from waiting for a 100-continue reply before sending the
    // body.
    exchange.headers.push_back("Expect:");
  }

  std::atomic<bool>& abort = block.given_up;
  HttpResponse response = PerformHttpExchange(exchange, abort);
  // A proxy that refuses us answers in the target's place (407, or 401 from some proxies for
  // wrong credentials); its refusal page is no body.
  const bool refused_by_proxy =
      !exchange.proxy.empty() && (response.status == 407 || response.status == 401);
  // A body cut at body_limit is recorded as cut, with the part received and no cookies.
  if (response.cut && !refused_by_proxy) {
    Record(block, {}, std::move(response.body), true);
    return;
  }
  if (!response.ok || refused_by_proxy) {
    Record(block, {}, {}, false,
           refused_by_proxy ? "代理服务器拒绝了请求" : std::move(response.error));
    return;
  }
  // Set-Cookie pairs are collected from the response headers only when the caller wants them.
  std::string cookies = taken.want_cookies ? CollectSetCookies(response.headers) : std::string();
  Record(block, std::move(cookies), std::move(response.body));
}

std::string UrlHost(std::string_view url, bool keep_port) {
  size_t start = HostStart(url, nullptr);
  std::string_view host = url.substr(std::min(start, url.size()));
  host = host.substr(0, host.find('/'));
  if (!keep_port) host = host.substr(0, host.find(':'));
  return Lower(host);
}

std::string UrlPath(std::string_view url) {
  const std::string host = UrlHost(url, false);
  // The first "/" after the host's first occurrence starts the path; when there is none, the path
  // is "/".
  size_t at = Lower(url).find(host);
  if (at == std::string::npos) return "/";
  size_t slash = url.find('/', at + host.size());
  if (slash == std::string_view::npos) return "/";
  return std::string(url.substr(slash));
}

int UrlPort(std::string_view url) {
  const std::string host = UrlHost(url, true);
  size_t colon = host.find(':');
  if (colon == std::string::npos) return IsSecureUrl(url) ? 443 : 80;
  // atoi gives 0 when no digits follow ":"; HttpWorker then uses the scheme's port.
  return std::atoi(host.c_str() + colon + 1);
}

// An empty start marker means the text's start, an empty end marker its end; a marker not found
// gives empty. Example: ("a[b]c", "[", "]") gives "b".
std::string CutBetween(std::string_view text, std::string_view start_marker,
                       std::string_view end_marker) {
  size_t from = 0;
  if (!start_marker.empty()) {
    size_t at = text.find(start_marker);
    if (at == std::string_view::npos) return {};
    from = at + start_marker.size();
  }
  if (end_marker.empty()) return std::string(text.substr(from));
  size_t end = text.find(end_marker, from);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(from, end - from));
}

std::string GetSystemCookie(std::string_view url, std::string_view name) {
  const std::string address =
      (IsSecureUrl(url) ? "https://" : "http://") + UrlHost(url, false) + "/";
  std::vector<Cookie> cookies = SystemCookieStore()->CookiesForUrl(address);
  std::string result;
  const std::string wanted = Lower(name);
  for (const Cookie& cookie : cookies) {
    // With a name, the first cookie of that name in any case gives its value, or the result is
    // empty; without a name all cookies are joined as "name=value; ...".
    if (!name.empty()) {
      if (Lower(cookie.name) == wanted) return cookie.value;
      continue;
    }
    if (!result.empty()) result += "; ";
    result += cookie.name + "=" + cookie.value;
  }
  return result;
}

std::string WideToText(std::string_view utf16le_bytes) {
  std::u16string units;
  // Reads little-endian pairs up to the first zero unit; an odd last byte is ignored. The bytes
  // 0x2D 0x4E give U+4E2D.
  for (size_t i = 0; i + 1 < utf16le_bytes.size(); i += 2) {
    char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(utf16le_bytes[i]) |
                                          (static_cast<unsigned char>(utf16le_bytes[i + 1]) << 8));
    if (unit == 0) break;
    units.push_back(unit);
  }
  return WideToText(std::u16string_view(units));
}
