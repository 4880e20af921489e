/*
 * Opens test sessions against the fake game server the way the program does. ListFakeSession adds
 * a session and returns its shared copy, and OpenFakeLink then runs the two-step handshake on that
 * session.
 */
#include "tests/fakes/fake_link.h"

#include "core/account_list.h"
#include "core/session_ref.h"
#include "link/game_link.h"
#include "platform/game_socket.h"

std::shared_ptr<AccountSession> ListFakeSession(const std::string& key,
                                                const FakeGameServer& server) {
  AccountSession login;
  login.connection.account_key = key;
  login.connection.host = FakeGameServer::Host();
  login.connection.port = server.GamePort();
  const int32_t n = AddSession(login);
  // AddSession's result is used as a 1-based position in g_sessions.
  return g_sessions[static_cast<size_t>(n - 1)];
}

bool OpenFakeLink(AccountSession& session, const FakeGameServer& server, int wait_ms) {
  if (!AttachGameSocket(session)) return false;
  SessionRef ref(session);
  GameConnection& c = session.connection;
  // Each step sets wait_countdown, sends, and then waits until the count is 0.
  auto answered = [&c] { return c.wait_countdown == 0; };

  c.link_state = "step1";
  if (!ConnectGameSocket(session, c.host, server.PolicyPort())) return false;
  c.wait_countdown = 10;
  // The length of 23 keeps the NUL that ends the 22-character request in the bytes sent.
  if (!c.socket->Send(std::string("<policy-file-request/>\0", 23))) return false;
  if (!ref.WaitUntil(answered, wait_ms)) return false;

  if (!ConnectGameSocket(session, c.host, c.port)) return false;
  c.link_state = "step2";
  c.wait_countdown = 20;
  const std::string line =
      "GET / HTTP/1.1\r\nHost: " + c.host + ":" + std::to_string(c.port) + "\r\n\r\n";
  if (!c.socket->Send(line)) return false;
  if (!ref.WaitUntil(answered, wait_ms)) return false;
  c.link_state = "online";
  return true;
}
