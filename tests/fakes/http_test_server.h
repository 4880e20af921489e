#pragma once
// A small HTTP/1.1 server on a free loopback port for the tests: virtual hosts by the Host
// header, one scripted handler per host and path, a record of every request it got. It runs on
// threads of its own (one per connection), so a test may wait on it from the GUI thread while
// the client's workers talk to it. One request per connection; every answer closes it.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

struct HttpTestRequest {
  std::string method;
  std::string target;  // as on the request line (an absolute address when sent to a proxy)
  std::string host;    // of the Host header, lower case, without the port
  std::string path;    // of the target, without the query
  std::string query;   // after "?", without it
  std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
  std::string body;

  // The first header of that name (without regard to case).
  std::optional<std::string> Header(std::string_view name) const;
  int HeaderCount(std::string_view name) const;
};

struct HttpTestResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;  // Set-Cookie may repeat
  std::string body;
  // Never answers: holds the connection until the client leaves or the server stops.
  bool stall = false;

  static HttpTestResponse Text(std::string body);
  static HttpTestResponse Redirect(std::string location, int status = 302);
  static HttpTestResponse Stall();
  HttpTestResponse& With(std::string name, std::string value);
};

using HttpTestHandler = std::function<HttpTestResponse(const HttpTestRequest&)>;

class HttpTestServer {
 public:
  HttpTestServer();   // listening on 127.0.0.1 at a free port
  ~HttpTestServer();  // stops and joins every thread
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path, or with a host name of a virtual host.
  std::string Url(std::string_view path, std::string_view host = "127.0.0.1") const;

  // `host` empty serves every host that has no handler of its own for the path. Without any
  // handler the answer is 404.
  void Handle(const std::string& host, const std::string& path, HttpTestHandler handler);

  std::vector<HttpTestRequest> Requests() const;
  void ClearRequests();
  // Stalled requests whose client has closed the connection.
  int AbandonedStalls() const;

 private:
  void AcceptLoop();
  void Serve(int fd);
  HttpTestResponse Answer(const HttpTestRequest& request);

  int listen_fd_ = -1;
  int wake_fd_ = -1;
  int port_ = 0;
  std::thread accept_thread_;

  mutable std::mutex mutex_;
  bool stopping_ = false;
  std::vector<std::thread> connections_;
  std::map<std::pair<std::string, std::string>, HttpTestHandler> handlers_;
  std::vector<HttpTestRequest> requests_;
  int abandoned_stalls_ = 0;
};
