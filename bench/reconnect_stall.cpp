// How long the event loop stalls while closed links reconnect against a game host that never
// answers the connect, at the real clock. N accounts (default 3) and one bystander log in to the
// loopback game server; then the N links close at once while their game page names a port
// where every connect goes unanswered, so each reconnect waits out the connect's 15 s. Meanwhile
// a 1 ms timer on the GUI thread measures the longest gap between its ticks, and the
// bystander's keep-alive goes out once a second.
//
//   bench-reconnect-stall [--accounts 3]
//
// Reports when the reconnects had all failed, the longest stall of the event loop and how many
// of the bystander's keep-alives were answered meanwhile.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/http_client.h"
#include "core/protocol.h"
#include "link/game_link.h"
#include "link/game_login.h"
#include "link/game_page.h"
#include "platform/fiber.h"
#include "platform/game_socket.h"
#include "platform/http_client.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "replies/reply_routes.h"
#include "requests/player_requests.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/http_test_server.h"

namespace {

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Counts the reconnects that gave up.
class CountingLogBox : public LogBox {
 public:
  void AppendLogLines(std::string_view lines) override {
    if (lines.find("->重新连接失败！") != std::string_view::npos)
      ++failed;
  }
  bool WriteLogFileTicked() const override { return false; }
  int failed = 0;
};

// A loopback port whose listener never accepts and whose queue is full: every connect to it
// goes unanswered.
int DeafPort(int fds[2]) {
  fds[0] = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (bind(fds[0], reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fds[0], 0) != 0 ||
      getsockname(fds[0], reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return 0;
  fds[1] = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(fds[1], reinterpret_cast<sockaddr*>(&address), size) != 0) return 0;
  return ntohs(address.sin_port);
}

}  // namespace

int main(int argc, char** argv) {
  int accounts = 3;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--accounts") == 0) accounts = std::max(1, std::atoi(argv[i + 1]));
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  setenv("VELMORA_HOME", home.path().toUtf8().constData(), 1);
  RegisterReplyDispatchers();
  InstallGameLinkCloseHandler();
  LoadProtocolTables();
  SetHttpTestHosts({});
  CountingLogBox log;
  SetLogBox(&log);

  FakeGameServer server;
  server.SetZeroReplies(true);
  server.Reply("Mod_Player_Base", "login", "[9,812,0,0]");
  server.Reply("Mod_Player_Base", "server_time", "[1800000000]");
  g_policy_port = server.PolicyPort();
  HttpTestServer http;
  const std::string page = QqGamePageText(server.GamePort());
  http.Handle("", "/game", [&page](const HttpTestRequest&) { return HttpTestResponse::Text(page); });

  QTimer second;
  QObject::connect(&second, &QTimer::timeout, [] { OnSecondTimer(); });
  second.start(1000);

  for (int i = 0; i <= accounts; ++i) {
    AccountSession login;
    login.connection.account_key = "stall" + std::to_string(i);
    login.connection.game_url = http.Url("/game");
    ParseGamePage(login, Utf8ToText(HttpRequest(login.connection.game_url)));
    const int32_t n = AddSession(login);
    AccountSession& s = *g_sessions[static_cast<size_t>(n - 1)];
    if (!ConnectGame(s) || !LoginGame(s)) {
      std::fprintf(stderr, "account %d did not log in\n", i);
      return 1;
    }
    s.settings.auto_reconnect = i < accounts ? 1 : 0;
  }
  std::shared_ptr<AccountSession> bystander = g_sessions.back();

  int deaf[2] = {-1, -1};
  g_policy_port = DeafPort(deaf);
  if (g_policy_port == 0) return 1;

  int64_t last_tick = SteadyMs();
  int64_t longest = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const int64_t now = SteadyMs();
    longest = std::max(longest, now - last_tick);
    last_tick = now;
  });
  int keep_alives = 0;
  int answered = 0;
  QTimer keep_alive;
  QObject::connect(&keep_alive, &QTimer::timeout, [&] {
    ++keep_alives;
    StartFiber([&answered, bystander] {
      bystander->connection.server_time.reset();
      Player_server_time(*bystander);
      if (bystander->connection.server_time) ++answered;
    });
  });

  const int64_t start = SteadyMs();
  last_tick = start;
  ticker.start(1);
  keep_alive.start(1000);
  for (int link = 1; link <= accounts; ++link) server.Close(link);
  WaitPumpingUntil([&] { return log.failed >= accounts; }, 120000);
  const double failed_after = static_cast<double>(SteadyMs() - start) / 1000.0;
  ticker.stop();
  keep_alive.stop();
  WaitPumping(500);

  std::printf(
      "%d links closed against a host that never answers the connect: all %d reconnects failed "
      "after %.1f s | longest event loop stall %lld ms | bystander keep-alives answered %d of %d\n",
      accounts, log.failed, failed_after, static_cast<long long>(longest), answered, keep_alives);
  std::fflush(stdout);
  SetQuitting(true);
  WaitForFibersToEnd(5000);
  ReleaseAllSessions();
  SetLogBox(nullptr);
  close(deaf[1]);
  close(deaf[0]);
  return log.failed >= accounts ? 0 : 1;
}
