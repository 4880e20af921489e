/*
 * Runs the test server's threads. The constructor binds loopback at a port the kernel picks and
 * starts an accept thread, which waits on the listening socket and an eventfd and starts one Serve
 * thread per connection. Serve reads the head and a Content-Length body, parses host, path and
 * query, records the request, and asks Answer for the handler of that host and path, falling back
 * to the empty host. It then either sends the reply and closes, or holds the connection for a
 * stall. The destructor sets stopping_, wakes the accept loop, and joins it before the connection
 * threads.
 */
#include "tests/fakes/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char comes first because tolower on a negative char is undefined.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips spaces and tabs at both ends but a CR only at the end, so "  a b \r" becomes "a b".
std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return std::string(s);
}

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // A loop is needed because send may write only part of the data. MSG_NOSIGNAL makes a closed
    // peer give an error instead of a SIGPIPE that would end the test process.
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Headers go out in the handler's order, so repeated Set-Cookie lines stay repeated.
// Content-Length is added only when no header of that name was given, in any case, so a "not
// found" body gets "Content-Length: 9".
std::string Serialize(const HttpTestResponse& response) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
  bool has_length = false;
  for (const auto& [name, value] : response.headers) {
    out += name + ": " + value + "\r\n";
    if (Lower(name) == "content-length") has_length = true;
  }
  if (!has_length) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += response.body;
  return out;
}

}  // namespace

std::optional<std::string> HttpTestRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (Lower(key) == Lower(name)) return value;
  }
  return std::nullopt;
}

int HttpTestRequest::HeaderCount(std::string_view name) const {
  return static_cast<int>(std::count_if(headers.begin(), headers.end(), [&](const auto& h) {
    return Lower(h.first) == Lower(name);
  }));
}

HttpTestResponse HttpTestResponse::Text(std::string body) {
  HttpTestResponse response;
  response.body = std::move(body);
  return response;
}

HttpTestResponse HttpTestResponse::Redirect(std::string location, int status) {
  HttpTestResponse response;
  response.status = status;
  // The reason stays "Found" whatever status is passed.
  response.reason = "Found";
  response.headers.emplace_back("Location", std::move(location));
  return response;
}

HttpTestResponse HttpTestResponse::Stall() {
  HttpTestResponse response;
  response.stall = true;
  return response;
}

HttpTestResponse& HttpTestResponse::With(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

HttpTestServer::HttpTestServer() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose, and getsockname below reads the chosen port back.
  address.sin_port = 0;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) ||
      listen(listen_fd_, 64)) {
    throw std::runtime_error("test HTTP server cannot listen");
  }
  socklen_t length = sizeof(address);
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The accept thread starts last, so it sees listen_fd_, port_ and wake_fd_ already set.
  wake_fd_ = eventfd(0, EFD_CLOEXEC);
  accept_thread_ = std::thread(&HttpTestServer::AcceptLoop, this);
}

HttpTestServer::~HttpTestServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  uint64_t one = 1;
  // Writing to the eventfd makes it readable, which ends the accept loop's poll.
  [[maybe_unused]] ssize_t written = write(wake_fd_, &one, sizeof(one));
  // The accept thread is joined before the swap, so no connection thread can be added after it.
  // Connection threads notice stopping_ within their 50 ms poll timeouts.
  accept_thread_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
  close(listen_fd_);
  close(wake_fd_);
}

std::string HttpTestServer::Url(std::string_view path, std::string_view host) const {
  return "http://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
}

void HttpTestServer::Handle(const std::string& host, const std::string& path,
                            HttpTestHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Hosts are matched in lower case, as Serve stores them, while paths are compared exactly. A
  // second registration for the same host and path replaces the first.
  handlers_[{Lower(host), path}] = std::move(handler);
}

std::vector<HttpTestRequest> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void HttpTestServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

int HttpTestServer::AbandonedStalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return abandoned_stalls_;
}

void HttpTestServer::AcceptLoop() {
  while (true) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is retried. Any event on the wake
    // descriptor ends the loop.
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Connection threads are only joined in the destructor, so this vector grows by one for each
    // connection.
    connections_.emplace_back(&HttpTestServer::Serve, this, fd);
  }
}

HttpTestResponse HttpTestServer::Answer(const HttpTestRequest& request) {
  // The handler is copied out under the lock and run without it. A handler may therefore call
  // Handle or Requests, which would otherwise deadlock on the non-recursive mutex.
  HttpTestHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handlers_.find({request.host, request.path});
    // With only ("", "/x") registered, a request to host "a.test" with path "/x" gets that
    // handler.
    if (it == handlers_.end()) it = handlers_.find({"", request.path});
    if (it != handlers_.end()) handler = it->second;
  }
  if (!handler) {
    HttpTestResponse missing = HttpTestResponse::Text("not found");
    missing.status = 404;
    missing.reason = "Not Found";
    return missing;
  }
  return handler(request);
}

void HttpTestServer::Serve(int fd) {
  auto stopping = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
  };
  // Reads until `enough` holds; false when the peer left, the server stops or the data is
  // absurdly large.
  std::string data;
  auto read_until = [&](const std::function<bool()>& enough) {
    char chunk[16384];
    while (!enough()) {
      // The 50 ms poll means stopping_ is checked at least that often. Reading gives up beyond 64
      // << 20 = 67,108,864 bytes.
      if (stopping() || data.size() > (64u << 20)) return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
      if (n <= 0) return false;
      data.append(chunk, static_cast<size_t>(n));
    }
    return true;
  };

  HttpTestRequest request;
  size_t head_end = std::string::npos;
  // head_end is set inside the predicate, at the first blank line.
  bool ok = read_until([&] { return (head_end = data.find("\r\n\r\n")) != std::string::npos; });
  if (ok) {
    std::string_view head(data.data(), head_end);
    size_t line_end = head.find("\r\n");
    std::string_view first = head.substr(0, line_end);
    // The request line is split at its first two spaces, so "GET /a?b=1 HTTP/1.1" gives method
    // "GET" and target "/a?b=1".
    size_t sp1 = first.find(' ');
    size_t sp2 = first.find(' ', sp1 + 1);
    request.method = std::string(first.substr(0, sp1));
    request.target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
    size_t at = line_end == std::string_view::npos ? head.size() : line_end + 2;
    while (at < head.size()) {
      size_t end = head.find("\r\n", at);
      if (end == std::string_view::npos) end = head.size();
      std::string_view line = head.substr(at, end - at);
      // Header lines without a colon are dropped.
      size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        request.headers.emplace_back(std::string(line.substr(0, colon)),
                                     Trim(line.substr(colon + 1)));
      }
      at = end + 2;
    }
    // A missing or non-numeric Content-Length reads as 0, giving an empty body.
    size_t length =
        std::strtoul(request.Header("Content-Length").value_or("0").c_str(), nullptr, 10);
    size_t body_start = head_end + 4;
    ok = read_until([&] { return data.size() >= body_start + length; });
    // If reading stopped early, the body holds whatever arrived, because substr clamps the length.
    request.body = data.substr(body_start, length);

    std::string host = Lower(request.Header("Host").value_or(""));
    // "Rc.Web-Fake.com:8080" becomes "rc.web-fake.com".
    request.host = host.substr(0, host.find(':'));
    std::string_view target = request.target;
    if (target.substr(0, 7) == "http://") {
      target.remove_prefix(7);
      size_t slash = target.find('/');
      target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
      request.query = std::string(target.substr(question + 1));
  }

  if (ok) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The request is recorded before the handler runs, so a stalled request already shows in
      // Requests().
      requests_.push_back(request);
    }
    HttpTestResponse response = Answer(request);
    if (response.stall) {
      char byte;
      // Incoming bytes are read and discarded. Only the client closing counts as an abandoned
      // stall; the server stopping leaves without counting.
      while (!stopping()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        if (recv(fd, &byte, 1, 0) <= 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          ++abandoned_stalls_;
          break;
        }
      }
    } else {
      SendAll(fd, Serialize(response));
      // Shutting down the write side sends the end of the body to the client. The drain that
      // follows waits at most 40 polls of 50 ms, about 2 s.
      shutdown(fd, SHUT_WR);
      // Let the client read everything before the socket goes away.
      char drain[256];
      for (int i = 0; i < 40 && !stopping(); ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) > 0 && recv(fd, drain, sizeof(drain), 0) <= 0) break;
      }
    }
  }
  // The descriptor is closed on every path, including a failed read.
  close(fd);
}
