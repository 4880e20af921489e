#pragma once
// Everything a game server sends to an account: the handshake answers, and reply frames cut
// from the account's receive buffer, decoded and handed to their module's reply dispatcher.
//
// The socket's data handler only keeps the bytes and posts one cut for all arrivals until the
// cut starts; the cut runs from the event loop and hands each reply to a fiber of its own, so
// a reply handler may send requests and wait while the replies after it are handled.
#include <cstddef>
#include <string_view>

#include "platform/json.h"

struct AccountSession;
class GameSocket;

// A reply frame's length field: at least 1, at most this many payload bytes. As for a compressed
// reply's inflated bytes: the frame is copied once and its texts become JSON, and one reply must
// not cost more than about 32 MB.
constexpr size_t kMaxReplyFrameBytes = 8u << 20;

// The data handler of the session's socket: bytes of a socket that is not (or no longer) the
// session's, or of a removed session, are dropped.
void OnGameSocketData(AccountSession& session, GameSocket& socket, std::string_view bytes);

// By link state: "step1" ends the wait (wait countdown 0) when the bytes, read as text up to a
// zero byte, hold "<?xml"; "step2" ends it when they are the single byte 01; either way the
// bytes are not kept. Any other state appends them to the receive buffer and posts a cut unless
// one is posted already. Only sessions owned by a std::shared_ptr can have a cut posted.
void ReceiveGameData(AccountSession& session, std::string_view bytes);

// Dispatches the whole frames at the start of the receive buffer one at a time, in order, each
// in a fiber of its own (a handler that waits suspends only its own), reading the buffer afresh
// after each. A length below 1 or above kMaxReplyFrameBytes empties the
// buffer with a log line: nothing after it could be framed. Stops when the session is removed
// or the program quits; an incomplete frame waits for more bytes.
void CutReplyFrames(AccountSession& session);

// Decodes one payload and routes it. A payload the decoder drops (a compressed reply that does
// not inflate) is logged and goes no further; one whose module or action the tables lack goes
// no further silently. Before any handler runs the reply ends the oldest routine's wait that it
// answers (AnswerReplyWait), and the wait countdown becomes 0 when the reply's module and action
// are the latest awaited ones (only the action is compared when no module is awaited). Chat replies stop there; the others go to their module's dispatcher, and after
// the player, team-dungeon, world-boss and heroes-war dispatchers the matching panel is redrawn
// when the selected account's nickname is this session's.
void DispatchReply(AccountSession& session, std::string_view payload);

using ModuleReplyDispatcher = void (*)(AccountSession& session, std::string_view action,
                                       const Json& reply);
struct ModuleRoute {
  std::string_view module;
  ModuleReplyDispatcher dispatcher = nullptr;
  void (*refresh)(AccountSession& session) = nullptr;  // redraw for the selected account
};
// Routes a module's replies to its dispatcher (replies/ registers them at start-up); a second
// route for the same module replaces the first. `module` must outlive the program.
void RegisterModuleRoute(const ModuleRoute& route);
// The route of a module name; nullptr for a module that no dispatcher handles.
const ModuleRoute* FindModuleRoute(std::string_view module);
