#pragma once
// The client socket of one account's game link, on QTcpSocket, for the GUI thread.
//
// Connect returns when the link is up or has failed. Inside a fiber it suspends only that fiber
// meanwhile; on the thread's own stack it blocks the thread. After that the socket raises two events through
// handlers that its owner sets:
// - data: every burst of readable bytes, all of it at once, in arrival order, with no framing;
// - close: the peer or the network ended the link. Our own Disconnect, a new Connect and
//   destroying the socket never raise it, and a close that was pending when one of them ran is
//   dropped, so a late event of an old link can never reach the owner of a new one.
//
// Handlers run from the event loop, never inside Connect, Send or Disconnect (a close found
// while sending is reported later). Qt does not deliver more data while the data handler runs,
// so the data handler must not wait: it only keeps the bytes and posts the work on them (frame
// cutting and the reply handlers that send and wait) with a queued call. Either handler may
// disconnect, reconnect or destroy the socket; destroying is safe at any time, because inside a
// handler the Qt socket underneath is released with deleteLater. The owner binds its handlers to
// its own object (a weak reference to the session), not only to the tag, which a new session of
// the same account shares.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QTcpSocket;

// Port of the socket-policy exchange that precedes every game link; a setting so that tests can
// point it at a free port.
extern int g_policy_port;

class GameSocket {
 public:
  using DataHandler = std::function<void(GameSocket& socket, std::string bytes)>;
  using CloseHandler = std::function<void(GameSocket& socket)>;

  static constexpr int kConnectTimeoutMs = 15000;

  explicit GameSocket(std::string tag = std::string());
  ~GameSocket();
  GameSocket(const GameSocket&) = delete;
  GameSocket& operator=(const GameSocket&) = delete;

  // The account key, by which the events name their account in the log.
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }

  void SetDataHandler(DataHandler handler) { on_data_ = std::move(handler); }
  void SetCloseHandler(CloseHandler handler) { on_close_ = std::move(handler); }

  // Drops any earlier link (as Disconnect does), then connects to host (a name or an address)
  // and port. Returns only when the link is up (true) or has failed: an empty host, a port
  // outside 1..65535, a name that does not resolve or a refused connect fail as soon as that is
  // known, a peer that does not answer fails after timeout_ms.
  bool Connect(std::string_view host, int port, int timeout_ms = kConnectTimeoutMs);

  // True when the socket took all the bytes; they go out as fast as the network takes them.
  // False when there is no open link.
  bool Send(std::string_view bytes);

  // Ends the link at once, dropping unsent bytes and a pending close event. Never raises close.
  void Disconnect();

  bool IsConnected() const;

 private:
  void Release();
  bool AwaitConnected(uint64_t link, int timeout_ms);
  // Hands what is readable to the data handler; false when the handler destroyed this object.
  bool DeliverData();
  void OnReadyRead(uint64_t link);
  void OnDisconnected(uint64_t link);
  void RaiseClose(uint64_t link);

  std::string tag_;
  DataHandler on_data_;
  CloseHandler on_close_;
  QTcpSocket* socket_ = nullptr;  // owned; released through deleteLater
  // Every link gets a new number; an event that carries another number is stale.
  uint64_t link_ = 0;
  // Handlers running on the stack; the Qt socket cannot be deleted under them.
  int handler_depth_ = 0;
  // Queued calls hold a weak reference, so that they do nothing once the object is gone.
  std::shared_ptr<GameSocket*> self_;
};
