#include "link/game_link.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/http_client.h"
#include "core/reply_dispatch.h"
#include "core/session_ref.h"
#include "link/game_login.h"
#include "link/game_page.h"
#include "platform/game_socket.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"

namespace {

constexpr int32_t kPolicyWaitSeconds = 10;
constexpr int32_t kOpeningWaitSeconds = 20;
constexpr std::string_view kPolicyRequest("<policy-file-request/>\0", 23);

}  // namespace

namespace {

// Until the answer clears the wait countdown or the second timer has counted it out; false when
// the session went meanwhile.
bool WaitForHandshakeAnswer(const SessionRef& ref) {
  if (ref->connection.wait_countdown <= 0) return !ref.Gone();
  return ref.WaitUntil([&ref] { return ref->connection.wait_countdown <= 0; }, INT_MAX);
}

// The policy server answers and often closes at once: on a socket of its own, that close is
// not the game link's.
bool ExchangePolicy(AccountSession& session, const SessionRef& ref) {
  GameConnection& c = session.connection;
  GameSocket policy(c.account_key);
  std::weak_ptr<AccountSession> weak = session.weak_from_this();
  policy.SetDataHandler([weak](GameSocket&, std::string bytes) {
    std::shared_ptr<AccountSession> s = weak.lock();
    if (s && !s->removed && s->connection.link_state == "step1") ReceiveGameData(*s, bytes);
  });
  if (!policy.Connect(c.host, g_policy_port)) return false;
  if (!policy.Send(kPolicyRequest)) return false;
  c.wait_countdown = kPolicyWaitSeconds;
  return WaitForHandshakeAnswer(ref);
}

// A reconnect that failed leaves no link: the session reads as closed, and its row says so
// whoever started the reconnect.
void MarkLinkLost(AccountSession& session) {
  DetachGameSocket(session);
  session.connection.link_state = "offline";
  const int32_t row = IndexOfSession(session);
  if (row == 0 || RowState(row) == kRunStateDisconnected) return;
  // The reconnect that succeeds later gives the row this state back, as after a close.
  session.state_before_close = RowState(row);
  SetRowState(row, kRunStateDisconnected);
}

std::map<std::string, GamePageParser, std::less<>>& GamePageParsers() {
  static std::map<std::string, GamePageParser, std::less<>> parsers;
  return parsers;
}

void ReadGamePage(AccountSession& session, std::string_view page) {
  const std::string platform = session.account.platform;
  auto it = GamePageParsers().find(platform);
  if (it != GamePageParsers().end()) {
    it->second(session, page);
    return;
  }
  ParseGamePage(session, page);
  if (!platform.empty()) session.account.platform = platform;
}

}  // namespace

LinkOpening::LinkOpening(AccountSession& session)
    : session_(session), before_(session.connection.opening) {
  session_.connection.opening = true;
}

LinkOpening::~LinkOpening() { session_.connection.opening = before_; }

int32_t ConnectGame(AccountSession& session) {
  SessionRef ref(session);
  if (ref.Gone() || !AttachGameSocket(session)) return 0;
  const LinkOpening opening(session);
  GameConnection& c = session.connection;
  c.link_state = "step1";
  if (!ExchangePolicy(session, ref)) return 0;

  if (!ConnectGameSocket(session, c.host, c.port)) return 0;
  c.link_state = "step2";
  const std::string line =
      "GET / HTTP/1.1\r\nHost: " + c.host + ":" + std::to_string(c.port) + "\r\n\r\n";
  if (!c.socket || !c.socket->Send(line)) return 0;
  c.wait_countdown = kOpeningWaitSeconds;
  return WaitForHandshakeAnswer(ref) ? 1 : 0;
}

void OnGameSocketClosed(AccountSession& session) {
  if (!session.removed && IndexOfSession(session) == 0) {
    // A link a re-login opens beside the account's own: its close concerns that login only
    // (which sees it by the link state), never the account's working link.
    session.connection.link_state = "offline";
    return;
  }
  const std::string key = session.connection.account_key;
  // The line goes out as the account's own lines cannot: without key, into the log file of
  // no account.
  LogAccountLine(AccountSession(), 0, key + ":断开连接");
  if (session.removed) return;
  ReconnectAfterClose(key);
}

bool ReconnectsOnItsOwn(const AccountSession& session) {
  if (!session.settings.auto_reconnect) return false;
  const int32_t row = IndexOfSession(session);
  if (row == 0) return true;
  const std::string state = RowState(row);
  if (state == kRunStateHosted) return false;
  return !(state == kRunStateDisconnected && session.state_before_close == kRunStateHosted);
}

void ReconnectAfterClose(std::string_view key) {
  const int32_t n = FindSessionByName(key);
  if (n == 0) return;
  std::shared_ptr<AccountSession> session = g_sessions[static_cast<size_t>(n - 1)];
  GameConnection& c = session->connection;
  c.link_state = "offline";
  if (c.reconnecting) return;
  // A second close before a reconnect succeeded must not forget what the row read before.
  if (RowState(n) != kRunStateDisconnected) session->state_before_close = RowState(n);
  SetRowState(n, kRunStateDisconnected);
  if (!ReconnectsOnItsOwn(*session)) return;

  const int32_t reconnected = ReconnectAccount(*session);
  if (session->removed || IsQuitting()) return;
  if (reconnected) {
    GiveBackRunState(*session);
  } else {
    DetachGameSocket(*session);
  }
}

void GiveBackRunState(AccountSession& session) {
  const int32_t row = IndexOfSession(session);
  if (row == 0 || RowState(row) != kRunStateDisconnected) return;
  const std::string before = std::exchange(session.state_before_close, std::string());
  SetRowState(row, before.empty() || before == kRunStateDisconnected ? kRunStateRunning : before);
}

int32_t ReconnectAccount(AccountSession& session) {
  SessionRef ref(session);
  GameConnection& c = session.connection;
  if (ref.Gone() || c.reconnecting) return 0;
  c.reconnecting = true;
  struct EndOfReconnect {
    GameConnection& c;
    ~EndOfReconnect() { c.reconnecting = false; }
  } end_of_reconnect{c};
  // The keep-alive that went unanswered belonged to the link being replaced; left standing it
  // would start the next reconnect on the execute timer's next tick.
  session.countdowns[CountdownSlot::watchdog] = 0;

  const std::string url = c.game_url;
  const std::string page = Utf8ToText(HttpRequest(url));
  if (ref.Gone()) return 0;
  c.cookies = GetSystemCookie(url);
  ReadGamePage(session, page);
  DetachGameSocket(session);

  if (!ConnectGame(session)) {
    if (ref.Gone()) return 0;
    LogAccountLine(session, 1, "->重新连接失败！");
    MarkLinkLost(session);
    return 0;
  }
  LogAccountLine(session, 1, "->重新连接成功！");
  if (LoginGame(session)) {
    LogAccountLine(session, 1, "->登录游戏成功！");
    RefreshPlayer(session);
    return 1;
  }
  if (ref.Gone()) return 0;
  LogAccountLine(session, 1, "->登录游戏失败！");
  MarkLinkLost(session);
  return 0;
}

void SetGamePageParser(std::string_view platform, GamePageParser parser) {
  auto& parsers = GamePageParsers();
  auto it = parsers.find(platform);
  if (!parser) {
    if (it != parsers.end()) parsers.erase(it);
  } else if (it != parsers.end()) {
    it->second = parser;
  } else {
    parsers.emplace(std::string(platform), parser);
  }
}

void InstallGameLinkCloseHandler() { SetGameLinkClosedHandler(&OnGameSocketClosed); }
