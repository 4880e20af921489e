#pragma once
// An account's game link: its socket and the events it raises, the connect with its handshake,
// and what follows a close: the reconnect.
//
// The socket's handlers hold a weak reference to their session object, never only its account
// key: a late event of a released socket, or of a removed session, reaches nobody, and a new
// session of the same account is never mistaken for the old one. A session therefore needs to
// be shared (owned by a std::shared_ptr, as every session of g_sessions is) before it gets a
// socket; the login paths connect the session that AddSession stored, not their own record.
#include <cstdint>
#include <string_view>

#include "core/session_socket.h"

struct AccountSession;

// Opens the session's link to its game server (host, port) the way the game's client does:
//   1. a fresh socket for the session (an earlier one is released first), link state "step1";
//   2. the socket-policy request on g_policy_port of host, on a short-lived socket of its own
//      whose close is nobody's concern; wait countdown 10 s, ended by an answer holding "<?xml";
//   3. the session's socket to host and port, link state "step2", the opening line
//      "GET / HTTP/1.1\r\nHost: host:port\r\n\r\n"; wait countdown 20 s, ended by the byte 01.
// The waits poll the wait countdown, which the answers clear and the second timer counts down;
// an answer that never comes is no failure. Every connect gives up after 15 s. 1 when both
// connects and both sends succeeded; 0 when one failed or the session was removed meanwhile.
// Logs nothing: the callers say what became of it.
int32_t ConnectGame(AccountSession& session);

// The peer or the network closed the session's link: logs the account key followed by
// ":断开连接" as a line without key (into the log file of no account), then, unless the
// session was removed, ReconnectAfterClose. The link of a record that is not listed (a re-login's
// new link, not yet the account's) is only marked "offline".
void OnGameSocketClosed(AccountSession& session);

// Whether a lost link of the session is reconnected without the user asking: its "掉线重连"
// setting is on and the account is not with the hosting server (its row reads "离线托管", or
// "连接断开" after its link closed while it read so), which keeps the account in the game itself.
bool ReconnectsOnItsOwn(const AccountSession& session);

// The listed session of `key` lost its link: link state "offline" and its row "连接断开". When
// it reconnects on its own (ReconnectsOnItsOwn) it reconnects at once; success gives the row
// back the state it had ("正常运行" for a row that was "连接断开" already), failure releases the
// socket and leaves the row "连接断开". A close while the session's own reconnect runs only marks the link
// closed: that reconnect decides.
void ReconnectAfterClose(std::string_view key);

// After a successful reconnect of a row that reads "连接断开": the row gets back the state it had
// when the link closed ("正常运行" when that is not known or was "连接断开" itself). A row that
// reads anything else was changed by the user meanwhile and stays as it is.
void GiveBackRunState(AccountSession& session);

// Fetches the game page again (its address game_url), takes the cookies of its host, reads the
// page with the parser of the account's platform, connects and logs in, logging
// "->重新连接失败！" or "->重新连接成功！" and then "->登录游戏成功！" (and refreshes the player) or
// "->登录游戏失败！". 1 when logged in again; success leaves the row alone. A failure ends like a
// close: the socket released, link state "offline" and the row "连接断开", so that nothing leaves
// the account looking alive without a link, and the automation pass reconnects it again. The
// keep-alive watchdog is cleared when it starts: the link it watched is being replaced. 0 at
// once, with nothing done, while a reconnect of the same session runs.
int32_t ReconnectAccount(AccountSession& session);

// Marks the session's link as being opened (GameConnection::opening) while it lives.
class LinkOpening {
 public:
  explicit LinkOpening(AccountSession& session);
  ~LinkOpening();
  LinkOpening(const LinkOpening&) = delete;
  LinkOpening& operator=(const LinkOpening&) = delete;

 private:
  AccountSession& session_;
  bool before_;
};

// Game page parsers by platform, for the reconnect. The QQ pages' parser (ParseGamePage, which
// makes the platform "Vuze") serves every platform without one of its own; a platform that it
// does not know (a portal whose parser is not registered) is kept, so the account goes on with
// its own login.
using GamePageParser = void (*)(AccountSession& session, std::string_view page);
void SetGamePageParser(std::string_view platform, GamePageParser parser);

// Makes a close of any session's game socket by the peer or the network lead to
// OnGameSocketClosed. Called once at start-up.
void InstallGameLinkCloseHandler();
