#pragma once
// One HTTP exchange on libcurl, run on the calling thread (the HTTP workers call it). Redirects
// are followed; the certificate of a secure address is checked.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CookieStore;

struct HttpExchange {
  std::string url;             // absolute http:// or https:// address
  std::string method = "GET";  // "GET" or "POST"
  std::string user_agent;
  std::vector<std::string> headers;      // "Name: value" lines; "Name:" drops a header libcurl adds
  std::string body;                      // sent with POST
  std::shared_ptr<CookieStore> cookies;  // sends and fills this store; null: no cookie handling
  std::string proxy;       // "host:port"; empty: direct, whatever the environment says
  std::string proxy_user;  // empty: no proxy authentication
  std::string proxy_password;
  int limit_seconds = 0;  // the exchange gives up after this long; 0: no limit
  size_t body_limit = 0;  // the body stops growing past this many bytes; 0: no limit
};

struct HttpResponse {
  bool ok = false;  // a final response arrived in full
  long status = 0;
  std::string body;
  std::vector<std::string> headers;  // header lines of the final response, without CR LF
  bool cut = false;  // the body went past `body_limit`: `body` holds its first bytes, not ok
  std::string error;  // why no final response came (GBK text), when neither ok nor cut
};

// Runs the exchange; returns early, without ok, as soon as `abort` becomes true (checked at
// least once a second).
HttpResponse PerformHttpExchange(const HttpExchange& exchange, const std::atomic<bool>& abort);

// libcurl is set up once per process, before its first use on any thread.
void EnsureCurlReady();

// Tests: while set, the given names (and 127.0.0.1, localhost) reach 127.0.0.1; any other name
// fails without being looked up, and no exchange connects to an address outside loopback.
void SetHttpTestHosts(std::vector<std::string> host_names);
// Tests: the certificate authorities to trust instead of the system's; empty restores them.
void SetHttpCaFile(std::string path);
