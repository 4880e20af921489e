/*
 * Plays a hosting peer on a free loopback port, serving every socket from one thread that loops on
 * poll. A request frame is "STA", then the body passed through OpenSslRc4 with the frame key, then
 * "END". The body splits at "@#$" into command, game code and payload, and the payload is passed
 * through OpenSslRc4 with the inner key and cut at '|'. Each request is recorded, and the
 * responder's sends go out on the same link. Other threads hand work to the loop with Enqueue, and
 * a byte on the wake pipe cuts poll short. Keys, records, counters and jobs sit under mutex_,
 * while links_ is touched only by the loop thread and by the destructor after join.
 */
#include "tests/fakes/fake_hosting_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/wait_pumping.h"
#include "tests/fakes/openssl_rc4.h"

// One accepted game link: id counts from 1 in accept order, fd is -1 once closed, and buffer keeps
// received bytes that do not yet make a whole frame.
struct FakeHostingPeer::Link {
  int id = 0;
  int fd = -1;
  std::string buffer;
};

struct FakeHostingPeer::Thread {
  std::thread thread;
};

namespace {

// Three bytes long, which is why Decode steps over it with + 3.
constexpr std::string_view kSeparator = "@#$";

// Keeps sending until every byte is out, and on an error or a zero return it silently drops the
// rest; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

FakeHostingPeer::FakeHostingPeer() {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 16) != 0) {
    throw std::runtime_error("fake hosting peer cannot listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe(wake_fds_) != 0) throw std::runtime_error("fake hosting peer: no pipe");
  thread_ = std::make_unique<Thread>();
  // The thread is started last, so Run sees the socket, port and pipe already set.
  thread_->thread = std::thread([this] { Run(); });
}

// stopping_ is set under the lock and the loop is woken so Run returns at the top of its next
// turn; descriptors are closed only after join, so none is closed under a running poll.
FakeHostingPeer::~FakeHostingPeer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  Wake();
  thread_->thread.join();
  for (auto& link : links_) ::close(link->fd);
  if (listen_fd_ >= 0) ::close(listen_fd_);
  ::close(wake_fds_[0]);
  ::close(wake_fds_[1]);
}

void FakeHostingPeer::SetFrameKey(std::string key) {
  std::lock_guard<std::mutex> lock(mutex_);
  frame_key_ = std::move(key);
}
void FakeHostingPeer::SetInnerKey(std::string key) {
  std::lock_guard<std::mutex> lock(mutex_);
  inner_key_ = std::move(key);
}
void FakeHostingPeer::SetGameCode(std::string code) {
  std::lock_guard<std::mutex> lock(mutex_);
  game_code_ = std::move(code);
}

// Built as "STA" + OpenSslRc4(frame key, command + "@#$" + OpenSslRc4(game code, payload)) +
// "END"; replies take the game code as their inner key, while Decode uses inner_key_.
std::string FakeHostingPeer::ReplyFrame(std::string_view command, std::string_view payload) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string body(command);
  body += kSeparator;
  body += OpenSslRc4(game_code_, payload);
  return "STA" + OpenSslRc4(frame_key_, body) + "END";
}

void FakeHostingPeer::AnswerWith(HostingPeerResponder responder) {
  std::lock_guard<std::mutex> lock(mutex_);
  responder_ = std::move(responder);
}

void FakeHostingPeer::Push(HostingPeerSend send, int connection) {
  // Runs on the loop thread; connection 0 means every link, and SendOn skips links already closed.
  Enqueue([this, send = std::move(send), connection] {
    for (auto& link : links_) {
      if (connection == 0 || link->id == connection) SendOn(*link, send);
    }
  });
}

// No bytes and close set: SendOn makes zero writes and then only closes.
void FakeHostingPeer::Close(int connection) { Push(HostingPeerSend{"", 1, 0, true}, connection); }

void FakeHostingPeer::StopListening() {
  // The socket is closed on the loop thread, so poll never watches a closed descriptor; the wait
  // below gives up after 5000 ms without saying so.
  Enqueue([this] {
    if (listen_fd_ >= 0) ::close(listen_fd_);
    listen_fd_ = -1;
    std::lock_guard<std::mutex> lock(mutex_);
    listening_ = false;
  });
  // Returns once the port refuses.
  WaitPumpingUntil(
      [&] {
        std::lock_guard<std::mutex> lock(mutex_);
        return !listening_;
      },
      5000);
}

std::vector<HostingPeerRequest> FakeHostingPeer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}
size_t FakeHostingPeer::RequestCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.size();
}
int FakeHostingPeer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connection_count_;
}
int FakeHostingPeer::OpenConnectionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_count_;
}

bool FakeHostingPeer::WaitForRequests(size_t count, int timeout_ms) const {
  return WaitPumpingUntil([&] { return RequestCount() >= count; }, timeout_ms);
}
bool FakeHostingPeer::WaitForConnections(int count, int timeout_ms) const {
  return WaitPumpingUntil([&] { return ConnectionCount() >= count; }, timeout_ms);
}
bool FakeHostingPeer::WaitForOpenConnections(int count, int timeout_ms) const {
  // Compares with ==, unlike the waits above, so it also waits for links to close down to count.
  return WaitPumpingUntil([&] { return OpenConnectionCount() == count; }, timeout_ms);
}

void FakeHostingPeer::Wake() {
  const char byte = 1;
  // A failed write is ignored; a byte already in the pipe wakes poll just as well.
  [[maybe_unused]] const ssize_t n = ::write(wake_fds_[1], &byte, 1);
}

void FakeHostingPeer::Enqueue(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  Wake();
}

void FakeHostingPeer::SendOn(Link& link, const HostingPeerSend& send) {
  if (link.fd < 0) return;
  // writes below 1 counts as 1 and empty bytes make no write. For 10 bytes in 3 writes the ends
  // are 3, 6 and 10, giving writes of 3, 3 and 4 bytes.
  const size_t writes = send.bytes.empty() ? 0 : static_cast<size_t>(std::max(1, send.writes));
  size_t at = 0;
  for (size_t i = 0; i < writes; ++i) {
    // The pause comes before each write, the first included, and blocks the whole loop thread.
    if (send.pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(send.pause_ms));
    const size_t end = send.bytes.size() * (i + 1) / writes;
    WriteAll(link.fd, std::string_view(send.bytes).substr(at, end - at));
    at = end;
  }
  if (send.close) {
    ::close(link.fd);
    link.fd = -1;
    std::lock_guard<std::mutex> lock(mutex_);
    --open_count_;
  }
}

// Expects at least 6 bytes starting with "STA" and ending with "END", which ReadFrom ensures.
// Without two separators only connection, frame and body are set. The cut at '|' makes "a||b" into
// "a", "", "b", and an empty payload into one empty field.
HostingPeerRequest FakeHostingPeer::Decode(int connection, std::string frame) const {
  std::lock_guard<std::mutex> lock(mutex_);
  HostingPeerRequest r;
  r.connection = connection;
  r.body = OpenSslRc4(frame_key_, std::string_view(frame).substr(3, frame.size() - 6));
  r.frame = std::move(frame);
  const size_t first = r.body.find(kSeparator);
  const size_t second =
      first == std::string::npos ? first : r.body.find(kSeparator, first + kSeparator.size());
  if (second == std::string::npos) return r;
  r.command = r.body.substr(0, first);
  r.game_code = r.body.substr(first + 3, second - first - 3);
  r.payload = OpenSslRc4(inner_key_, std::string_view(r.body).substr(second + 3));
  size_t at = 0;
  while (true) {
    const size_t bar = r.payload.find('|', at);
    r.fields.push_back(r.payload.substr(at, bar == std::string::npos ? bar : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return r;
}

// A zero or failed recv means the peer closed or failed, so the link is closed.
void FakeHostingPeer::ReadFrom(Link& link) {
  char chunk[65536];
  const ssize_t n = ::recv(link.fd, chunk, sizeof chunk, 0);
  if (n <= 0) {
    ::close(link.fd);
    link.fd = -1;
    std::lock_guard<std::mutex> lock(mutex_);
    --open_count_;
    return;
  }
  link.buffer.append(chunk, static_cast<size_t>(n));
  // The program sends a frame in one write; a frame ends at an "END" that closes the buffer or
  // is followed by the next "STA".
  while (link.buffer.size() >= 6 && link.buffer.compare(0, 3, "STA") == 0) {
    size_t end = link.buffer.find("END", 3);
    while (end != std::string::npos && end + 3 != link.buffer.size() &&
           link.buffer.compare(end + 3, 3, "STA") != 0) {
      end = link.buffer.find("END", end + 1);
    }
    if (end == std::string::npos) break;
    HostingPeerRequest request = Decode(link.id, link.buffer.substr(0, end + 3));
    link.buffer.erase(0, end + 3);
    // The responder is copied under the lock and called outside it, so it may call ReplyFrame,
    // which locks mutex_, without deadlock.
    HostingPeerResponder responder;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      responder = responder_;
    }
    if (responder) {
      for (const HostingPeerSend& send : responder(request)) SendOn(link, send);
    }
    // A send may have closed the link, and then nothing more is read from it.
    if (link.fd < 0) return;
  }
}

void FakeHostingPeer::Run() {
  while (true) {
    std::vector<std::function<void()>> jobs;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      // Jobs are swapped out and run without the lock, since a job such as StopListening's locks
      // mutex_ itself.
      jobs.swap(jobs_);
    }
    for (auto& job : jobs) job();
    std::vector<pollfd> fds;
    fds.push_back({wake_fds_[0], POLLIN, 0});
    if (listen_fd_ >= 0) fds.push_back({listen_fd_, POLLIN, 0});
    const size_t first_link = fds.size();
    std::vector<Link*> polled;
    for (auto& link : links_) {
      if (link->fd < 0) continue;
      fds.push_back({link->fd, POLLIN, 0});
      polled.push_back(link.get());
    }
    // The one-second time-out lets the loop see stopping_ even when no wake arrives.
    if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      [[maybe_unused]] const ssize_t n = ::read(wake_fds_[0], drain, sizeof drain);
    }
    // fds[1] is the listening socket only when it was added above; no code between changes
    // listen_fd_. A new link is polled from the next turn.
    if (listen_fd_ >= 0 && (fds[1].revents & POLLIN)) {
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd >= 0) {
        auto link = std::make_unique<Link>();
        link->fd = fd;
        std::lock_guard<std::mutex> lock(mutex_);
        link->id = ++connection_count_;
        ++open_count_;
        links_.push_back(std::move(link));
      }
    }
    for (size_t i = 0; i < polled.size(); ++i) {
      // Hang-ups and errors go through ReadFrom too, where recv fails or returns 0 and the link is
      // closed.
      if (fds[first_link + i].revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(*polled[i]);
    }
  }
}
