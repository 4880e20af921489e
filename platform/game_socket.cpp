#include "platform/game_socket.h"

#include <QByteArray>
#include <QMetaObject>
#include <QTcpSocket>

#include <utility>

#include "platform/fiber.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"

int g_policy_port = 843;

GameSocket::GameSocket(std::string tag)
    : tag_(std::move(tag)), self_(std::make_shared<GameSocket*>(this)) {}

GameSocket::~GameSocket() { Release(); }

void GameSocket::Release() {
  ++link_;
  QTcpSocket* s = std::exchange(socket_, nullptr);
  if (!s) return;
  QObject::disconnect(s, nullptr, nullptr, nullptr);
  s->abort();
  // Inside one of our handlers Qt is still delivering a signal or an event of this Qt socket.
  if (handler_depth_ > 0)
    s->deleteLater();
  else
    delete s;
}

bool GameSocket::Connect(std::string_view host, int port, int timeout_ms) {
  Release();
  if (host.empty() || port < 1 || port > 65535) return false;
  const uint64_t link = link_;
  socket_ = new QTcpSocket;
  QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this, link] { OnReadyRead(link); });
  QObject::connect(socket_, &QTcpSocket::disconnected, socket_,
                   [this, link] { OnDisconnected(link); });
  socket_->connectToHost(TextToQString(host), static_cast<quint16>(port));
  if (InFiber()) return AwaitConnected(link, timeout_ms);
  NoteBlockingWait();
  if (!socket_->waitForConnected(timeout_ms)) {
    Release();
    return false;
  }
  return true;
}

bool GameSocket::AwaitConnected(uint64_t link, int timeout_ms) {
  // Only this fiber waits; the socket may be dropped or destroyed meanwhile.
  std::weak_ptr<GameSocket*> alive = self_;
  bool failed = false;
  const QMetaObject::Connection on_error =
      QObject::connect(socket_, &QAbstractSocket::errorOccurred, socket_, [&failed] {
        failed = true;
        WakeWaits();
      });
  const QMetaObject::Connection on_connected =
      QObject::connect(socket_, &QAbstractSocket::connected, socket_, [] { WakeWaits(); });
  auto settled = [this, &alive, &failed, link] {
    return alive.expired() || link != link_ || failed ||
           socket_->state() == QAbstractSocket::ConnectedState;
  };
  WaitPumpingUntil(settled, timeout_ms);
  if (alive.expired() || link != link_) return false;
  if (socket_->state() == QAbstractSocket::ConnectedState) {
    QObject::disconnect(on_error);
    QObject::disconnect(on_connected);
    return true;
  }
  Release();
  return false;
}

bool GameSocket::Send(std::string_view bytes) {
  if (!IsConnected()) return false;
  const auto size = static_cast<qint64>(bytes.size());
  if (size > 0 && socket_->write(bytes.data(), size) != size) return false;
  socket_->flush();
  return true;
}

void GameSocket::Disconnect() { Release(); }

bool GameSocket::IsConnected() const {
  return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool GameSocket::DeliverData() {
  if (!socket_ || !on_data_) return true;
  QByteArray data = socket_->readAll();
  if (data.isEmpty()) return true;
  // A copy: the handler may replace itself or destroy this object.
  DataHandler handler = on_data_;
  std::weak_ptr<GameSocket*> alive = self_;
  ++handler_depth_;
  handler(*this, std::string(data.constData(), static_cast<size_t>(data.size())));
  if (alive.expired()) return false;
  --handler_depth_;
  return true;
}

void GameSocket::OnReadyRead(uint64_t link) {
  if (link == link_) DeliverData();
}

void GameSocket::OnDisconnected(uint64_t link) {
  if (link != link_) return;
  // Qt emits this also when a write fails inside Send; the owner hears of it from the event loop.
  std::weak_ptr<GameSocket*> weak = self_;
  QMetaObject::invokeMethod(
      socket_,
      [weak, link] {
        // The token only tells whether the object lives; holding it across the call would
        // hide a destruction inside the handler.
        GameSocket* self = nullptr;
        if (auto token = weak.lock()) self = *token;
        if (self) self->RaiseClose(link);
      },
      Qt::QueuedConnection);
}

void GameSocket::RaiseClose(uint64_t link) {
  if (link != link_) return;
  // Bytes that came just before the close are still the peer's last words.
  if (!DeliverData() || link != link_) return;
  CloseHandler handler = on_close_;
  ++handler_depth_;
  Release();
  if (!handler) {
    --handler_depth_;
    return;
  }
  std::weak_ptr<GameSocket*> alive = self_;
  handler(*this);
  if (!alive.expired()) --handler_depth_;
}
