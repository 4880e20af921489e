/*
 * Runs one HTTP exchange on a libcurl easy handle and fills an HttpResponse. Three callbacks share
 * a Transfer that lives on the caller's stack for the whole perform: the body one applies the size
 * limit, the header one keeps the last response's headers, and the progress one polls the abort
 * flag. In test mode every name is mapped to loopback and a socket guard refuses any other
 * address. That mode and the CA file are process-wide settings read under one mutex on each
 * exchange.
 */
#include "platform/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <mutex>
#include <optional>

#include "platform/cookie_store.h"

namespace {

// Guards g_test_hosts and g_ca_file, which setters may change from any thread while exchanges read
// them.
std::mutex g_test_mutex;
std::optional<std::vector<std::string>> g_test_hosts;
std::string g_ca_file;

struct Transfer {
  const std::atomic<bool>* abort;
  HttpResponse* response;
  size_t body_limit;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string& body = transfer->response->body;
  const size_t n = size * count;
  // A body_limit of 0 means no limit. Example: limit 100, 90 bytes kept, a 20-byte chunk arrives,
  // so 10 are appended, cut is set and libcurl ends with a write error.
  if (transfer->body_limit > 0 && body.size() + n > transfer->body_limit) {
    // Keep what fits and end the transfer: a short count makes libcurl stop.
    body.append(data, transfer->body_limit - body.size());
    transfer->response->cut = true;
    return 0;
  }
  body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  auto& headers = static_cast<Transfer*>(user)->response->headers;
  // A status line opens a new response (a redirect hop, an interim 100): keep only the last.
  if (line.substr(0, 5) == "HTTP/") {
    headers.clear();
  } else if (!line.empty()) {
    headers.emplace_back(line);
  }
  return size * count;
}

// Nonzero makes libcurl abort the transfer, so an abort is seen at the next progress call, not at
// once.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->abort->load() ? 1 : 0;
}

bool IsLoopback(const struct curl_sockaddr* address) {
  if (address->family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
    // Byte 12 of an IPv4-mapped address is the first IPv4 octet, so mapped loopback addresses pass
    // too.
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) ||
           (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127);
  }
  return false;
}

curl_socket_t OpenLoopbackOnly(void*, curlsocktype, struct curl_sockaddr* address) {
  // Refusing the socket makes libcurl fail the connect to this address.
  if (!IsLoopback(address)) return CURL_SOCKET_BAD;
  return socket(address->family, address->socktype, address->protocol);
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// When curl_slist_append fails it returns null and leaves the list whole, so that line is dropped.
// On success it returns the same head, so release comes before reset: resetting with the held
// pointer would free the list.
void Append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown) {
    list.release();
    list.reset(grown);
  }
}

}  // namespace

// call_once keeps curl_global_init to a single run even when exchanges start on several threads.
void EnsureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetHttpTestHosts(std::vector<std::string> host_names) {
  std::lock_guard<std::mutex> lock(g_test_mutex);
  g_test_hosts = std::move(host_names);
}

void SetHttpCaFile(std::string path) {
  std::lock_guard<std::mutex> lock(g_test_mutex);
  g_ca_file = std::move(path);
}

namespace {

std::string FailureText(CURLcode result) {
  switch (result) {
    case CURLE_URL_MALFORMAT:
      return "地址无效";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "找不到服务器";
    case CURLE_COULDNT_CONNECT:
      return "无法连接服务器";
    case CURLE_OPERATION_TIMEDOUT:
      return "请求超时";
    default:
      return std::string("libcurl：") + curl_easy_strerror(result);
  }
}

}  // namespace

HttpResponse PerformHttpExchange(const HttpExchange& exchange, const std::atomic<bool>& abort) {
  EnsureCurlReady();
  HttpResponse response;
  std::unique_ptr<CURL, void (*)(CURL*)> easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) {
    response.error = "libcurl未能启动";
    return response;
  }
  CURL* h = easy.get();
  Transfer transfer{&abort, &response, exchange.body_limit};

  curl_easy_setopt(h, CURLOPT_URL, exchange.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  // A limit of 0 or less sets no overall timeout.
  if (exchange.limit_seconds > 0) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(exchange.limit_seconds));
  }
  if (!exchange.user_agent.empty()) {
    curl_easy_setopt(h, CURLOPT_USERAGENT, exchange.user_agent.c_str());
  }

  // Set explicitly: an empty proxy means direct even when the environment names one, and no
  // host bypasses a proxy the user chose.
  curl_easy_setopt(h, CURLOPT_PROXY, exchange.proxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOPROXY, "");
  if (!exchange.proxy.empty()) {
    curl_easy_setopt(h, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!exchange.proxy_user.empty()) {
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, exchange.proxy_user.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, exchange.proxy_password.c_str());
    }
  }

  // libcurl keeps only the pointer, so this list must outlive curl_easy_perform; it is freed when
  // the function returns.
  Slist headers;
  for (const std::string& line : exchange.headers) Append(headers, line);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  if (exchange.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(exchange.body.size()));
    // libcurl reads the body from exchange during the perform, which the caller's reference keeps
    // alive.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, exchange.body.data());
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }

  if (exchange.cookies) exchange.cookies->AttachTo(h);

  Slist connect_to;
  {
    std::lock_guard<std::mutex> lock(g_test_mutex);
    // Through a proxy the proxy reaches the target; the guard still holds for the proxy.
    if (g_test_hosts && exchange.proxy.empty()) {
      for (const std::string& host : *g_test_hosts) Append(connect_to, host + "::127.0.0.1:");
      Append(connect_to, "127.0.0.1::127.0.0.1:");
      Append(connect_to, "localhost::127.0.0.1:");
      // Any other name goes to an address that the socket guard refuses: no name is looked up.
      Append(connect_to, "::192.0.2.1:");
      curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.get());
    }
    // The guard applies even through a proxy, so a test proxy must be on loopback.
    if (g_test_hosts) curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &OpenLoopbackOnly);
    if (!g_ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, g_ca_file.c_str());
  }

  const CURLcode result = curl_easy_perform(h);
  // A cut body still counts as a response: its status is read, but ok stays false.
  if (result == CURLE_OK || response.cut) {
    response.ok = result == CURLE_OK;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  } else {
    // On any other failure the status keeps its default and only the error text tells what went
    // wrong.
    response.error = FailureText(result);
  }
  return response;
}
