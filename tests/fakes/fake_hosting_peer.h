#pragma once
// A hosting server on loopback for the tests.
//
// It listens on a free port of 127.0.0.1, on a thread of its own (so a client that blocks in a
// connect or in a message box never stalls it), reads request frames "STA" + body + "END",
// deciphers them with libcrypto's RC4 (never the program's), records them and answers from a
// responder the test sets. Every public method may be called from any thread; links are
// numbered 1, 2, ... in the order they were accepted.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// A request as the peer read it.
struct HostingPeerRequest {
  int connection = 0;
  std::string frame;      // "STA", the enciphered body, "END"
  std::string body;       // deciphered with the peer's frame key
  std::string command;    // "" when the body does not split into three parts at "@#$"
  std::string game_code;
  std::string payload;    // deciphered with the peer's inner key (plain when that is empty)
  std::vector<std::string> fields;  // the payload split at every "|" (a byte split)
};

// Bytes the peer sends at one moment.
struct HostingPeerSend {
  std::string bytes;   // reply frames, several joined, or any raw bytes
  int writes = 1;      // cut into this many writes of about equal size
  int pause_ms = 0;    // before each write
  bool close = false;  // close the link after the bytes (without bytes: just close)
};
using HostingPeerAnswer = std::vector<HostingPeerSend>;
using HostingPeerResponder = std::function<HostingPeerAnswer(const HostingPeerRequest&)>;

class FakeHostingPeer {
 public:
  FakeHostingPeer();
  ~FakeHostingPeer();
  FakeHostingPeer(const FakeHostingPeer&) = delete;
  FakeHostingPeer& operator=(const FakeHostingPeer&) = delete;

  static std::string Host() { return "127.0.0.1"; }
  int Port() const { return port_; }

  // Keys of the peer's side: the outer layer ("HornPaz"), the request payload ("" plain) and the
  // game code that keys the reply payloads ("Vuze").
  void SetFrameKey(std::string key);
  void SetInnerKey(std::string key);
  void SetGameCode(std::string code);

  // "STA", RC4(frame key) of command + "@#$" + RC4(game code) of payload, "END".
  std::string ReplyFrame(std::string_view command, std::string_view payload) const;

  // Made on the peer's thread for every request; without one there is no answer.
  void AnswerWith(HostingPeerResponder responder);

  // Sends now on link `connection`, 0 for every open link.
  void Push(HostingPeerSend send, int connection = 0);
  void Close(int connection = 0);
  // Closes the listening socket: later connects are refused.
  void StopListening();

  std::vector<HostingPeerRequest> Requests() const;
  size_t RequestCount() const;
  int ConnectionCount() const;
  int OpenConnectionCount() const;

  // Wait processing the caller's events; false on time-out.
  bool WaitForRequests(size_t count, int timeout_ms = 10000) const;
  bool WaitForConnections(int count, int timeout_ms = 10000) const;
  bool WaitForOpenConnections(int count, int timeout_ms = 10000) const;

 private:
  struct Link;
  struct Job;
  void Run();
  void Wake();
  void Enqueue(std::function<void()> job);
  void SendOn(Link& link, const HostingPeerSend& send);
  void ReadFrom(Link& link);
  HostingPeerRequest Decode(int connection, std::string frame) const;

  mutable std::mutex mutex_;
  std::string frame_key_ = "HornPaz";
  std::string inner_key_;
  std::string game_code_ = "Vuze";
  HostingPeerResponder responder_;
  std::vector<HostingPeerRequest> requests_;
  int connection_count_ = 0;
  int open_count_ = 0;
  std::vector<std::function<void()>> jobs_;
  bool stopping_ = false;
  bool listening_ = true;

  // Peer thread only.
  std::vector<std::unique_ptr<Link>> links_;
  int listen_fd_ = -1;
  int wake_fds_[2] = {-1, -1};
  int port_ = 0;
  struct Thread;
  std::unique_ptr<Thread> thread_;
};
