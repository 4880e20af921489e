// Many accounts in one program, at the real clock: N accounts connect, log in and load their
// data side by side against the loopback game server, one keep-alive round goes out, every
// account runs one pass of a scripted activity of 20 requests, and then the program idles with
// the keep-alive ("脉冲时钟") and the one-second timer running. Each phase is also timed for one
// account alone, the yardstick of the side-by-side figures. Reports the program's CPU time per
// wall second while idle and its resident memory per account (fiber stacks included) beyond
// what it held before the first login.
//
//   bench-accounts [--accounts 100,1000] [--seconds 60]
//
// Each count runs in a process of its own, and the game server in another one, so that the
// figures are the program's alone.
#include <sys/resource.h>
#include <sys/wait.h>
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
#include "core/account_session.h"
#include "core/protocol.h"
#include "link/game_link.h"
#include "link/game_login.h"
#include "platform/fiber.h"
#include "platform/game_socket.h"
#include "platform/wait_pumping.h"
#include "requests/player_requests.h"
#include "replies/reply_routes.h"
#include "tests/fakes/fake_game_server.h"

namespace {

constexpr int64_t kServerClock = 1800000000;

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int64_t ResidentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

void RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The game server's process: serves until the program's end of the pipe closes.
int ServeGame(int ports_fd, int stop_fd, int argc, char** argv) {
  QCoreApplication app(argc, argv);
  LoadProtocolTables();
  FakeGameServer server;
  server.SetZeroReplies(true);
  server.Reply("Mod_Player_Base", "login", "[9,812,0,0]");
  std::string info = "[\"bench\"";
  for (int i = 1; i < 29; ++i) info += ",1";
  server.Reply("Mod_Player_Base", "get_player_info", info + "]");
  server.Reply("Mod_Player_Base", "server_time", "[" + std::to_string(kServerClock) + "]");
  const int ports[2] = {server.GamePort(), server.PolicyPort()};
  if (!WriteAll(ports_fd, ports, sizeof(ports))) return 1;
  close(ports_fd);
  char byte = 0;
  while (read(stop_fd, &byte, 1) > 0) {
  }
  return 0;
}

AccountSession LoginRecord(int i, int game_port) {
  AccountSession login;
  login.connection.account_key = "bench" + std::to_string(i);
  login.connection.host = "127.0.0.1";
  login.connection.port = game_port;
  login.connection.login_params = {"player" + std::to_string(i), "0123456789abcdef0123",
                                   "1700000000", "qzone", "20200101", "", "1", "0", "0", "0",
                                   "0", "0", "0", "0", "12", "0", "0", "0", "", "3"};
  return login;
}

// Starts `routine` for each of the sessions in a fiber of its own and serves events until all
// have returned; the seconds that took.
double RunSideBySide(const std::vector<std::shared_ptr<AccountSession>>& sessions,
                     const std::function<void(AccountSession&)>& routine) {
  const int64_t start = SteadyMs();
  size_t left = sessions.size();
  for (const auto& session : sessions)
    StartFiber([session, &routine, &left] {
      routine(*session);
      --left;
    });
  WaitPumpingUntil([&left] { return left == 0; }, 60 * 60 * 1000);
  return static_cast<double>(SteadyMs() - start) / 1000.0;
}

// The scripted activity: 20 requests, one after the other, each waiting for its reply.
void ScriptedPass(AccountSession& session) {
  for (int i = 0; i < 20; ++i) {
    if (i % 2) {
      Player_get_player_info(session);
    } else {
      Player_get_game_assistant_info(session);
    }
    if (session.removed) return;
  }
}

int RunAccounts(int accounts, int seconds, int argc, char** argv) {
  int ports_pipe[2];
  int stop_pipe[2];
  if (pipe(ports_pipe) != 0 || pipe(stop_pipe) != 0) return 1;
  const pid_t server_pid = fork();
  if (server_pid < 0) return 1;
  if (server_pid == 0) {
    close(ports_pipe[0]);
    close(stop_pipe[1]);
    _exit(ServeGame(ports_pipe[1], stop_pipe[0], argc, argv));
  }
  close(ports_pipe[1]);
  close(stop_pipe[0]);

  QCoreApplication app(argc, argv);
  // The settings files of the loaded accounts go into a folder of their own.
  QTemporaryDir home;
  setenv("VELMORA_HOME", home.path().toUtf8().constData(), 1);
  LoadProtocolTables();
  int ports[2] = {0, 0};
  if (!ReadAll(ports_pipe[0], ports, sizeof(ports))) {
    std::fprintf(stderr, "the game server did not start\n");
    return 1;
  }
  g_policy_port = ports[1];

  // The window's one-second timer as the window runs it (core/main_timers.h).
  QTimer second;
  QObject::connect(&second, &QTimer::timeout, [] { OnSecondTimer(); });
  second.start(1000);
  const int64_t base_bytes = ResidentBytes();

  auto list = [&ports](int i) {
    AccountSession login = LoginRecord(i, ports[0]);
    const int32_t n = AddSession(login);
    return g_sessions[static_cast<size_t>(n - 1)];
  };
  int logged_in = 0;
  auto enter = [&logged_in](AccountSession& session) {
    if (ConnectGame(session) && LoginGame(session)) {
      LoadAccountData(session);
      ++logged_in;
    }
  };

  // One account alone, then all the others side by side.
  std::vector<std::shared_ptr<AccountSession>> alone = {list(0)};
  const double login_alone = RunSideBySide(alone, enter);
  std::vector<std::shared_ptr<AccountSession>> others;
  for (int i = 1; i < accounts; ++i) others.push_back(list(i));
  const double login_all = RunSideBySide(others, enter);
  WaitPumping(500);  // let the last replies settle

  // One keep-alive round: every request leaves with the tick, and all are answered.
  for (const auto& session : g_sessions) session->connection.server_time.reset();
  const int64_t tick = SteadyMs();
  OnPulseTimer();
  const double sent_in = static_cast<double>(SteadyMs() - tick) / 1000.0;
  auto answered = [] {
    int count = 0;
    for (const auto& session : g_sessions)
      if (session->connection.server_time >= kServerClock) ++count;
    return count;
  };
  WaitPumpingUntil([&] { return answered() == accounts; }, 40000);
  const double answered_in = static_cast<double>(SteadyMs() - tick) / 1000.0;
  const int keep_alives_answered = answered();
  WaitForFibersToEnd(5000);

  // One pass of the scripted activity: one account alone, then every account side by side.
  const double pass_alone = RunSideBySide(alone, ScriptedPass);
  const double pass_all = RunSideBySide(g_sessions, ScriptedPass);
  WaitPumping(500);
  const int64_t loaded_bytes = ResidentBytes();

  // Idle with the keep-alive every 40 s.
  QTimer pulse;
  QObject::connect(&pulse, &QTimer::timeout, [] { OnPulseTimer(); });
  pulse.start(40000);
  const double cpu_start = CpuSeconds();
  const int64_t wall_start = SteadyMs();
  WaitPumping(seconds * 1000);
  const double cpu_used = CpuSeconds() - cpu_start;
  const double wall_used = static_cast<double>(SteadyMs() - wall_start) / 1000.0;
  const int64_t idle_bytes = std::max(ResidentBytes(), loaded_bytes);
  SetQuitting(true);
  WaitForFibersToEnd(5000);

  const double per_account_kb =
      static_cast<double>(idle_bytes - base_bytes) / 1024.0 / std::max(accounts, 1);
  std::printf(
      "accounts %d: logged in and loaded %d: one alone %.1f s, all %.1f s (%.2fx) | keep-alive "
      "round: all sent %.3f s after the tick, %d answered in %.3f s | pass of 20 requests: one "
      "alone %.1f s, all %.1f s (%.2fx) | idle %.0f s: %.2f%% of one core | resident: base "
      "%.1f MB, %.1f KB per account | fiber stacks: %zu KB each\n",
      accounts, logged_in, login_alone, login_all, login_all / login_alone, sent_in,
      keep_alives_answered, answered_in, pass_alone, pass_all, pass_all / pass_alone, wall_used,
      100.0 * cpu_used / wall_used, static_cast<double>(base_bytes) / 1048576.0, per_account_kb,
      FiberStackBytes() / 1024);
  std::fflush(stdout);

  ReleaseAllSessions();
  close(stop_pipe[1]);
  int status = 0;
  waitpid(server_pid, &status, 0);
  return logged_in == accounts ? 0 : 1;
}

std::vector<int> ParseCounts(const char* text) {
  std::vector<int> counts;
  for (const char* p = text; *p;) {
    counts.push_back(std::atoi(p));
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts = {100, 1000};
  int seconds = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--accounts") == 0) counts = ParseCounts(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
  }
  RegisterReplyDispatchers();
  InstallGameLinkCloseHandler();
  RaiseDescriptorLimit();
  std::printf("cores: %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
  std::fflush(stdout);
  int result = 0;
  for (int accounts : counts) {
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      char* child_argv[] = {argv[0], nullptr};
      _exit(RunAccounts(accounts, seconds, 1, child_argv));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) result = 1;
  }
  return result;
}
