#pragma once
// The program's HTTP requests: each runs on a worker thread of its own while the caller waits
// processing events, so timers and sockets keep running. The body comes back as bytes, empty on
// any failure or time-out; nothing is shown or logged here.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/byte_stream.h"
#include "core/proxy_setting.h"
#include "platform/text_codec.h"

// Through the proxy setting, storing the response's cookies in the system store unless the
// request carries cookie text of its own. `timeout_seconds` 0 means 90. `received_cookies`
// (when given) gets the "name=value" pairs that the final response sets, joined by "; ".
Bytes HttpRequest(const std::string& url, const std::string& verb = "GET",
                  const std::string& headers = "", const std::string& body = "",
                  int timeout_seconds = 0, const std::string& cookie_text = "",
                  std::string* received_cookies = nullptr);

// The same request with the proxy given explicitly (an empty address goes direct) and the
// collection of received cookies switched by `want_cookies`.
Bytes RunHttpRequest(const std::string& url, const std::string& verb, const std::string& headers,
                     const std::string& body, int timeout_seconds, const std::string& cookie_text,
                     bool want_cookies, const ProxySetting& proxy,
                     std::string* received_cookies = nullptr);

// A request that neither sends nor keeps any cookie, through `proxy` (an empty address goes
// direct), with a bounded body: a body longer than `body_limit` bytes comes back as its first
// `body_limit` bytes with `cut` set. A failure or time-out gives an empty body and the reason.
struct BoundedHttpResult {
  Bytes body;
  bool cut = false;
  std::string error;  // GBK text; empty when an answer came
  bool ok() const { return error.empty(); }
};
BoundedHttpResult RunBoundedHttpRequest(const std::string& url, const std::string& verb,
                                        const std::string& headers, const std::string& body,
                                        const ProxySetting& proxy, size_t body_limit);

// What the caller asks of one request.
struct HttpRequestFields {
  std::string url;
  std::string verb;
  std::string body;
  std::string cookie_text;
  bool want_cookies = false;
  std::string proxy_address;
  std::string headers;
  std::string proxy_user;
  std::string proxy_password;
  int limit_seconds = 0;  // the worker's own bound, past the caller's time-out
  bool no_cookies = false;  // neither the store's nor any cookie goes out or is kept
  size_t body_limit = 0;    // 0: no bound
};

// What a caller and its worker share for one request. The worker may outlive the caller's
// wait, so both hold it by shared_ptr; after giving up, the caller never reads it again and the
// worker records nothing.
struct HttpRequestBlock {
  HttpRequestFields request;  // taken out by the worker when it starts

  std::mutex mutex;
  std::condition_variable ended;
  std::atomic<bool> done{false};      // the worker has recorded its results
  std::atomic<bool> given_up{false};  // the caller stopped waiting: abort and discard
  std::string received_cookies;
  Bytes body_bytes;
  bool body_cut = false;
  std::string error;  // why no answer came; empty when one did
};

void HttpWorker(HttpRequestBlock& block);
void HttpWorkerThread(std::shared_ptr<HttpRequestBlock> block);
// Workers still running, given-up ones included.
int HttpWorkersRunning();
// A thread of our own that makes requests counts as a worker while this lives, so the program's
// end waits for it too.
class CountedHttpWorker {
 public:
  CountedHttpWorker();
  ~CountedHttpWorker();
  CountedHttpWorker(const CountedHttpWorker&) = delete;
  CountedHttpWorker& operator=(const CountedHttpWorker&) = delete;
};
// At program end, after every wait has returned: gives given-up workers the moment they need
// to abort, so none is inside libcurl or TLS while the process tears its libraries down.
// False when some still run after `timeout_ms`.
bool EndHttpWorkers(int timeout_ms);

// Address helpers: "http://" (or "https://") is optional; the host comes back in lower case.
std::string UrlHost(std::string_view url, bool keep_port);
std::string UrlPath(std::string_view url);
int UrlPort(std::string_view url);

// The text between the first start marker and the first end marker after it; an empty marker
// means the start or the end of the text; empty when a given marker is missing.
std::string CutBetween(std::string_view text, std::string_view start_marker,
                       std::string_view end_marker);

// The system store's cookies for the host of `url` as "name=value; name=value", or, with a
// name, the value of exactly that cookie (name compared without regard to case); empty when
// there is none.
std::string GetSystemCookie(std::string_view url, std::string_view name = {});

// UTF-16 little-endian bytes as text, up to the first zero code unit (Utf8ToText and the other
// conversions are in platform/text_codec.h).
std::string WideToText(std::string_view utf16le_bytes);
