#include "core/session_socket.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "core/account_session.h"
#include "core/reply_dispatch.h"
#include "platform/fiber.h"
#include "platform/game_socket.h"

namespace {

void (*g_link_closed_handler)(AccountSession&) = nullptr;

void Release(std::shared_ptr<GameSocket> socket) {
  if (!socket) return;
  socket->SetDataHandler(nullptr);
  socket->SetCloseHandler(nullptr);
  socket->Disconnect();
}

// The close handler may go on to reconnect, which waits: socket callbacks never wait, so the
// work is posted, and it runs in a fiber of its own like every other routine that waits (on the
// thread's own stack its waits would hold every account, and every other wait under it, until
// it returned). It is dropped when the session got another socket meanwhile.
void PostClosed(const std::weak_ptr<AccountSession>& weak_session, GameSocket& socket) {
  std::shared_ptr<AccountSession> session = weak_session.lock();
  if (!session || session->connection.socket.get() != &socket) return;
  std::weak_ptr<GameSocket> weak_socket = session->connection.socket;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak_session, weak_socket] {
        StartFiber([weak_session, weak_socket] {
          std::shared_ptr<AccountSession> s = weak_session.lock();
          std::shared_ptr<GameSocket> closed = weak_socket.lock();
          if (s && closed && s->connection.socket == closed && g_link_closed_handler)
            g_link_closed_handler(*s);
        });
      },
      Qt::QueuedConnection);
}

}  // namespace

int32_t AttachGameSocket(AccountSession& session) {
  std::weak_ptr<AccountSession> weak = session.weak_from_this();
  if (weak.expired()) return 0;
  GameConnection& c = session.connection;
  Release(std::exchange(c.socket, nullptr));
  auto socket = std::make_shared<GameSocket>(c.account_key);
  socket->SetDataHandler([weak](GameSocket& s, std::string bytes) {
    if (std::shared_ptr<AccountSession> owner = weak.lock()) OnGameSocketData(*owner, s, bytes);
  });
  socket->SetCloseHandler([weak](GameSocket& s) { PostClosed(weak, s); });
  c.socket = std::move(socket);
  c.receive_buffer.clear();
  c.receive_offset = 0;
  return 1;
}

void DetachGameSocket(AccountSession& session) {
  Release(std::exchange(session.connection.socket, nullptr));
}

int32_t MoveGameSocket(AccountSession& to, AccountSession& from) {
  std::weak_ptr<AccountSession> weak = to.weak_from_this();
  if (weak.expired() || !from.connection.socket) return 0;
  std::shared_ptr<GameSocket> socket = std::exchange(from.connection.socket, nullptr);
  socket->SetDataHandler([weak](GameSocket& s, std::string bytes) {
    if (std::shared_ptr<AccountSession> owner = weak.lock()) OnGameSocketData(*owner, s, bytes);
  });
  socket->SetCloseHandler([weak](GameSocket& s) { PostClosed(weak, s); });
  GameConnection& c = to.connection;
  Release(std::exchange(c.socket, std::move(socket)));
  c.receive_buffer.clear();
  c.receive_offset = 0;
  GameConnection& f = from.connection;
  const std::string uncut = f.receive_buffer.substr(std::min(f.receive_offset, f.receive_buffer.size()));
  f.receive_buffer.clear();
  f.receive_offset = 0;
  ReceiveGameData(to, uncut);
  return 1;
}

bool ConnectGameSocket(AccountSession& session, std::string_view host, int port) {
  GameConnection& c = session.connection;
  c.receive_buffer.clear();
  c.receive_offset = 0;
  if (!c.socket) return false;
  // The connect holds the thread; keep the socket alive even if its session lets it go.
  std::shared_ptr<GameSocket> socket = c.socket;
  return socket->Connect(host, port);
}


void SetGameLinkClosedHandler(void (*handler)(AccountSession& session)) {
  g_link_closed_handler = handler;
}
