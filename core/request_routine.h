#pragma once
// Sending a game request on an account's link and waiting for its reply: the one pattern every
// request routine follows.
//
//   1. the session's awaited module and action := the request's (the options may name another
//      action of the same module);
//   2. the frame is built from the schema (core/request_encoding.h); a refused request is
//      logged for the account with its reason and the routine returns 0, nothing sent;
//   3. SendRequest arms the wait countdown (seconds), sends, and pauses 200 ms; a sent request
//      runs the options' after_send;
//   4. sent: wait until the routine's own reply wait is over (its reply came, or the 1-second
//      timer counted its seconds out), or pause 500 ms instead when the options say so; return 1;
//   5. refused or failed: awaited module and action := "", return 0; the routine's wait ended
//      at once and no other routine's wait was touched.
// The wait is the routine's own (a ReplyWait listed on the session while the request is
// outstanding), so routines of one account that wait side by side each get their own reply.
// Every wait ends early, returning 1 after a send, when the session is removed or the program
// quits; callers check their SessionRef before touching the session again.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "core/byte_stream.h"
#include "platform/json.h"

struct AccountSession;
struct ReplyWait;

// Sends one encoded frame on the session's own socket after arming the wait countdown; pauses
// 200 ms processing events whatever the outcome (it paces the account's link). No routine waits
// for its reply (the debug window's raw request); a refused send clears the countdown. 0 when the session has no host (nothing
// sent, the countdown untouched), when the link is not ready for game traffic (only the login
// may go out during the login step), or when the socket refused the bytes.
int32_t SendRequest(AccountSession& session, const Bytes& frame, int32_t seconds = 10);

// A reply of `module` and `action` came: the oldest listed wait that it answers ends, before
// the reply's handler runs; nullptr when none waited for it. While the caller keeps the wait's
// reply_in_handler set, its routine stays suspended: a handler's own requests and waits come
// before the routine goes on, and the replies after it are handled meanwhile.
std::shared_ptr<ReplyWait> AnswerReplyWait(AccountSession& session, std::string_view module,
                                           std::string_view action);

// The second timer's share: every listed wait's countdown goes down by one while above 0; a wait
// whose countdown reaches 0 is over without its reply.
void CountReplyWaitsDown(AccountSession& session);

struct RequestOptions {
  int32_t seconds = 10;
  // The reply of the same module that ends the wait, when it is not the action's own
  // ("practice_notify").
  std::string awaited_action;
  // No polling: pause 500 ms after a successful send and return (the two closing requests).
  bool pause_instead_of_wait = false;
  // Runs once the request went out, before the wait (Town_enter_town: the player is in the new
  // town from then on, whatever the reply says).
  std::function<void()> after_send;
};

// One request routine: module as the schema names it ("Mod_Quest_Base"), action, the argument
// values in the order of the schema's request fields. 1 when sent, 0 when refused or failed.
int32_t RunRequest(AccountSession& session, std::string_view module, std::string_view action,
                   const Json& values, const RequestOptions& options = {});

// Argument lists from typed C++ values, so that no outside text is pasted into a list:
//   RequestArgs({town_id})  RequestArgs({std::string(name)})  RequestArgs({mission_id, 0})
//   RequestArgs({GroupArg({{fate_id}})})   (a repeated group of one-integer entries)
using RequestArg = std::variant<int64_t, std::string, Json>;
Json RequestArgs(std::initializer_list<RequestArg> values);
// A repeated group: one entry per inner list.
Json GroupArg(std::initializer_list<std::initializer_list<RequestArg>> entries);

// Tests: frames go to the sink instead of the socket (the sink returns whether the "socket"
// took them; it may clear the wait countdown to stand for a reply). nullptr restores sockets.
using RequestSink = std::function<bool(AccountSession& session, const Bytes& frame)>;
void SetRequestSinkForTests(RequestSink sink);
