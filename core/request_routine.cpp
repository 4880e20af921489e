#include "core/request_routine.h"

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/request_encoding.h"
#include "core/session_ref.h"
#include "platform/game_socket.h"

namespace {

RequestSink g_request_sink;

constexpr int kSendPauseMs = 200;
constexpr int kPollMs = 100;
constexpr int kClosingPauseMs = 500;

// The login (module 0, action 0) is the only request the link takes before it has a player.
bool IsLoginFrame(const Bytes& frame) {
  return frame.size() >= 6 && frame[4] == 0 && frame[5] == 0;
}

bool LinkTakesFrame(const GameConnection& c, const Bytes& frame) {
  if (c.link_state.empty() || c.link_state == "step1" || c.link_state == "step2") return false;
  if (c.link_state == "step3") return IsLoginFrame(frame) || !c.player_id.empty();
  return true;
}

}  // namespace

void SetRequestSinkForTests(RequestSink sink) { g_request_sink = std::move(sink); }

int32_t SendRequest(AccountSession& session, const Bytes& frame, int32_t seconds) {
  GameConnection& c = session.connection;
  if (c.host.empty()) return 0;
  if (!LinkTakesFrame(c, frame)) return 0;
  // Armed before the send, so a reply arriving during the pause below finds it.
  c.wait_countdown = seconds;
  bool sent = false;
  if (g_request_sink) {
    sent = g_request_sink(session, frame);
  } else if (c.socket) {
    sent = c.socket->Send(frame);
  }
  SessionRef(session).Wait(kSendPauseMs);
  return sent ? 1 : 0;
}

int32_t RunRequest(AccountSession& session, std::string_view module, std::string_view action,
                   const Json& values, const RequestOptions& options) {
  SessionRef ref(session);
  GameConnection& c = session.connection;
  c.awaited_module = std::string(module);
  c.awaited_action =
      options.awaited_action.empty() ? std::string(action) : options.awaited_action;
  EncodedRequest request = BuildRequestFromValues(module, action, values);
  if (!request.ok()) {
    LogAccountLine(session, 1, "->请求未发送：" + request.error);
    c.awaited_action.clear();
    c.awaited_module.clear();
    return 0;
  }
  if (!SendRequest(session, request.frame, options.seconds)) {
    if (!ref.Gone()) {
      c.awaited_action.clear();
      c.awaited_module.clear();
    }
    return 0;
  }
  if (options.after_send && !ref.Gone()) options.after_send();
  if (options.pause_instead_of_wait) {
    ref.Wait(kClosingPauseMs);
    return 1;
  }
  while (!ref.Gone() && c.wait_countdown > 0) ref.Wait(kPollMs);
  return 1;
}
