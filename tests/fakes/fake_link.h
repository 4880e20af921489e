#pragma once
// An account's game link to the fake game server, opened the way the program opens one.
#include <memory>
#include <string>

#include "core/account_session.h"
#include "tests/fakes/fake_game_server.h"

// Lists (AddSession) a session of account `key` whose game server is the fake, and returns the
// listed, shared copy.
std::shared_ptr<AccountSession> ListFakeSession(const std::string& key,
                                                const FakeGameServer& server);

// Gives the session a fresh socket and runs the handshake on it: the policy exchange on the
// fake's policy port (link state "step1") and the opening line on its game port ("step2"), each
// ended by its answer through the program's receive path; then link state "online". false when
// a connect or a send failed or an answer did not come within wait_ms.
bool OpenFakeLink(AccountSession& session, const FakeGameServer& server, int wait_ms = 5000);
