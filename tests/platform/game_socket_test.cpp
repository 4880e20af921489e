#include "platform/game_socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/wait_pumping.h"

namespace {

// What the handlers saw, in order; consecutive bursts of data join into one "data" entry.
struct Events {
  std::string data;
  int closes = 0;
  std::vector<std::string> order;
  std::string tag;

  void Attach(GameSocket& socket) {
    socket.SetDataHandler([this](GameSocket& s, std::string bytes) {
      tag = s.Tag();
      data += bytes;
      if (order.empty() || order.back() != "data") order.push_back("data");
    });
    socket.SetCloseHandler([this](GameSocket& s) {
      tag = s.Tag();
      ++closes;
      order.push_back("close");
    });
  }
};

class GameSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    port_ = server_.serverPort();
  }

  // The server's end of the link the client has just opened.
  QTcpSocket* Accept() {
    if (!server_.hasPendingConnections()) server_.waitForNewConnection(5000);
    QTcpSocket* peer = server_.nextPendingConnection();
    EXPECT_NE(peer, nullptr);
    return peer;
  }

  static std::string ReadExactly(QTcpSocket* peer, size_t n) {
    std::string got;
    while (got.size() < n && (peer->bytesAvailable() > 0 || peer->waitForReadyRead(5000))) {
      QByteArray b = peer->readAll();
      got.append(b.constData(), static_cast<size_t>(b.size()));
    }
    return got;
  }

  // Ends the link with a reset, so that the client's next write fails.
  static void Reset(QTcpSocket* peer) {
    linger l{1, 0};
    setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    peer->abort();
    // Loopback delivers the reset at once; a little margin for a loaded machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  QTcpServer server_;
  int port_ = 0;
};

int RefusedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  int port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace

TEST_F(GameSocketTest, ConnectSucceedsOrFailsAtOnce) {
  struct Case {
    const char* name;
    std::string host;
    int port;
    bool connects;
  };
  const Case cases[] = {
      {"listening port", "127.0.0.1", port_, true},
      {"refused port", "127.0.0.1", RefusedPort(), false},
      {"empty host", "", port_, false},
      {"port 0", "127.0.0.1", 0, false},
      {"port past 65535", "127.0.0.1", 65536 + port_, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameSocket socket("acct");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(socket.Connect(c.host, c.port), c.connects);
    EXPECT_EQ(socket.IsConnected(), c.connects);
    // A refusal must not cost the connect time-out.
    if (c.connects) {
      delete Accept();
    } else {
      EXPECT_LT(clock.elapsed(), GameSocket::kConnectTimeoutMs / 3);
    }
  }
}

TEST_F(GameSocketTest, ConnectGivesUpAfterItsTimeOut) {
  // A listener whose accept queue is full drops further connection attempts unanswered.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(fd, 0), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);
  QTcpSocket filler;
  filler.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  ASSERT_TRUE(filler.waitForConnected(5000));

  GameSocket socket("acct");
  Events events;
  events.Attach(socket);
  EXPECT_FALSE(socket.Connect("127.0.0.1", port, 300));
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_FALSE(socket.Send("x"));
  WaitPumping(50);
  EXPECT_EQ(events.closes, 0);
  ::close(fd);
}

TEST_F(GameSocketTest, SendsAndDeliversEveryBurst) {
  GameSocket socket("acct");
  Events events;
  events.Attach(socket);
  EXPECT_FALSE(socket.Send("early")) << "no link yet";
  ASSERT_TRUE(socket.Connect("127.0.0.1", port_));
  std::unique_ptr<QTcpSocket> peer(Accept());

  const std::string request("\x00\x00\x00\x02\x00\x16", 6);
  EXPECT_TRUE(socket.Send(request));
  EXPECT_TRUE(socket.Send(""));
  EXPECT_EQ(ReadExactly(peer.get(), request.size()), request);

  // Small writes in a row and one large block arrive whole and in order, however they are cut.
  std::string expected = "one|two|three|";
  peer->write("one|");
  peer->write("two|");
  peer->write("three|");
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
  peer->write(block.data(), static_cast<qint64>(block.size()));
  expected += block;
  ASSERT_TRUE(WaitPumpingUntil(
      [&] {
        peer->flush();
        return events.data.size() >= expected.size();
      },
      10000));
  EXPECT_TRUE(events.data == expected);
  EXPECT_EQ(events.tag, "acct");
  EXPECT_EQ(events.closes, 0);
}

TEST_F(GameSocketTest, PeerCloseRaisesCloseAfterTheLastData) {
  GameSocket socket("acct");
  Events events;
  events.Attach(socket);
  ASSERT_TRUE(socket.Connect("127.0.0.1", port_));
  std::unique_ptr<QTcpSocket> peer(Accept());
  peer->write("bye");
  peer->disconnectFromHost();
  ASSERT_TRUE(WaitPumpingUntil([&] { return events.closes > 0; }, 5000));
  WaitPumping(50);
  EXPECT_EQ(events.order, (std::vector<std::string>{"data", "close"}));
  EXPECT_EQ(events.data, "bye");
  EXPECT_EQ(events.closes, 1);
  EXPECT_EQ(events.tag, "acct");
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_FALSE(socket.Send("x"));
}

TEST_F(GameSocketTest, OwnDisconnectRaisesNothing) {
  GameSocket socket("acct");
  Events events;
  events.Attach(socket);
  ASSERT_TRUE(socket.Connect("127.0.0.1", port_));
  std::unique_ptr<QTcpSocket> peer(Accept());
  peer->write("late");
  peer->flush();
  socket.Disconnect();
  EXPECT_FALSE(socket.IsConnected());
  EXPECT_FALSE(socket.Send("x"));
  // The peer sees our close, and its own close after it reaches nobody.
  ASSERT_TRUE(WaitPumpingUntil(
      [&] {
        peer->waitForReadyRead(10);
        return peer->state() == QAbstractSocket::UnconnectedState;
      },
      5000));
  WaitPumping(50);
  EXPECT_EQ(events.closes, 0);
  EXPECT_TRUE(events.order.empty());
}

// A close that Qt found while we were sending is reported from the event loop, never inside
// Send; when the owner has dropped the link or opened a new one meanwhile, it is not reported.
TEST_F(GameSocketTest, CloseFoundBySendComesLaterOrNotAtAll) {
  struct Case {
    const char* name;
    int after_send;  // 0: nothing, 1: Disconnect, 2: a new Connect
    int closes;
  };
  const Case cases[] = {{"kept", 0, 1}, {"disconnected", 1, 0}, {"reconnected", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameSocket socket("acct");
    Events events;
    events.Attach(socket);
    ASSERT_TRUE(socket.Connect("127.0.0.1", port_));
    std::unique_ptr<QTcpSocket> peer(Accept());
    Reset(peer.get());
    socket.Send("into the void");  // may succeed: the failure can surface on a later write
    socket.Send("into the void");
    EXPECT_EQ(events.closes, 0);
    std::unique_ptr<QTcpSocket> new_peer;
    if (c.after_send == 1) socket.Disconnect();
    if (c.after_send == 2) {
      ASSERT_TRUE(socket.Connect("127.0.0.1", port_));
      new_peer.reset(Accept());
    }
    WaitPumpingUntil([&] { return events.closes > 0; }, c.closes ? 5000 : 200);
    EXPECT_EQ(events.closes, c.closes);
    if (new_peer) {
      // The new link is untouched by the old one's end.
      EXPECT_TRUE(socket.IsConnected());
      new_peer->write("fresh");
      new_peer->flush();
      EXPECT_TRUE(WaitPumpingUntil([&] { return events.data == "fresh"; }, 5000));
    }
  }
}

// The owner may drop, replace or destroy the socket from inside its own handlers; events of
// the old link must then reach nobody.
TEST_F(GameSocketTest, HandlersMayReleaseTheirSocket) {
  enum Action { kDestroyOnData, kDisconnectOnData, kDestroyOnClose, kReconnectOnClose };
  struct Case {
    const char* name;
    Action action;
    int closes;
  };
  const Case cases[] = {
      {"destroy on data", kDestroyOnData, 0},
      {"disconnect on data", kDisconnectOnData, 0},
      {"destroy on close", kDestroyOnClose, 1},
      {"reconnect on close", kReconnectOnClose, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto socket = std::make_unique<GameSocket>("acct");
    int datas = 0, closes = 0;
    bool reconnected = false;
    socket->SetDataHandler([&](GameSocket& s, std::string) {
      ++datas;
      if (c.action == kDestroyOnData) socket.reset();
      if (c.action == kDisconnectOnData) s.Disconnect();
    });
    socket->SetCloseHandler([&](GameSocket& s) {
      ++closes;
      if (c.action == kDestroyOnClose) socket.reset();
      if (c.action == kReconnectOnClose) reconnected = s.Connect("127.0.0.1", port_);
    });
    ASSERT_TRUE(socket->Connect("127.0.0.1", port_));
    std::unique_ptr<QTcpSocket> peer(Accept());
    peer->write("first");
    peer->flush();
    if (c.action == kDestroyOnData || c.action == kDisconnectOnData) {
      ASSERT_TRUE(WaitPumpingUntil([&] { return datas > 0; }, 5000));
      // More data and the close of the dropped link find nobody.
      peer->write("second");
      peer->disconnectFromHost();
      WaitPumping(100);
      EXPECT_EQ(datas, 1);
    } else {
      peer->disconnectFromHost();
      ASSERT_TRUE(WaitPumpingUntil([&] { return closes > 0; }, 5000));
      WaitPumping(50);
    }
    EXPECT_EQ(closes, c.closes);
    if (c.action == kReconnectOnClose) {
      EXPECT_TRUE(reconnected);
      ASSERT_TRUE(socket);
      EXPECT_TRUE(socket->IsConnected());
      std::unique_ptr<QTcpSocket> new_peer(Accept());
      EXPECT_TRUE(socket->Send("again"));
      EXPECT_EQ(ReadExactly(new_peer.get(), 5), "again");
    }
  }
}
