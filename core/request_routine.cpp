#include "core/request_routine.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/request_encoding.h"
#include "core/session_ref.h"
#include "platform/game_socket.h"
#include "platform/wait_pumping.h"

namespace {

RequestSink g_request_sink;

constexpr int kSendPauseMs = 200;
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

namespace {

void Unlist(GameConnection& c, const std::shared_ptr<ReplyWait>& wait) {
  auto it = std::find(c.reply_waits.begin(), c.reply_waits.end(), wait);
  if (it != c.reply_waits.end()) c.reply_waits.erase(it);
}

// SendRequest for a routine that waits for the reply: `wait` is listed before the send, so that
// a reply during the pause finds it, and unlisted again when nothing went out.
int32_t SendAwaiting(AccountSession& session, const Bytes& frame, int32_t seconds,
                     const std::shared_ptr<ReplyWait>& wait) {
  GameConnection& c = session.connection;
  if (c.host.empty()) return 0;
  if (!LinkTakesFrame(c, frame)) return 0;
  c.wait_countdown = seconds;
  for (const std::shared_ptr<ReplyWait>& listed : c.reply_waits) listed->holds_countdown = false;
  if (wait) {
    wait->countdown = seconds;
    wait->holds_countdown = true;
    c.reply_waits.push_back(wait);
  }
  bool sent = false;
  if (g_request_sink) {
    sent = g_request_sink(session, frame);
    // A sink stands for the reply by clearing the countdown.
    if (wait && c.wait_countdown == 0) {
      wait->countdown = 0;
      wait->answered = true;
    }
  } else if (c.socket) {
    sent = c.socket->Send(frame);
  }
  if (!sent) {
    // Nothing will answer: the wait ends here, and no other routine's wait is touched.
    if (wait) {
      Unlist(c, wait);
      wait->countdown = 0;
      wait->holds_countdown = false;
    }
    c.wait_countdown = 0;
  }
  SessionRef(session).Wait(kSendPauseMs);
  return sent ? 1 : 0;
}

}  // namespace

int32_t SendRequest(AccountSession& session, const Bytes& frame, int32_t seconds) {
  return SendAwaiting(session, frame, seconds, nullptr);
}

int32_t RunRequest(AccountSession& session, std::string_view module, std::string_view action,
                   const Json& values, const RequestOptions& options) {
  SessionRef ref(session);
  GameConnection& c = session.connection;
  auto wait = std::make_shared<ReplyWait>();
  wait->module = std::string(module);
  wait->action = options.awaited_action.empty() ? std::string(action) : options.awaited_action;
  c.awaited_module = wait->module;
  c.awaited_action = wait->action;
  EncodedRequest request = BuildRequestFromValues(module, action, values);
  if (!request.ok()) {
    LogAccountLine(session, 1, "->请求未发送：" + request.error);
    c.awaited_action.clear();
    c.awaited_module.clear();
    return 0;
  }
  if (!SendAwaiting(session, request.frame, options.seconds, wait)) {
    if (!ref.Gone()) {
      c.awaited_action.clear();
      c.awaited_module.clear();
    }
    return 0;
  }
  if (options.after_send && !ref.Gone()) options.after_send();
  if (options.pause_instead_of_wait) {
    ref.Wait(kClosingPauseMs);
  } else {
    // Ends with the reply, or when the second timer has counted the countdown out. The
    // session's countdown stands for the latest request's wait, which a test's stand-in for
    // the reply clears.
    ref.WaitUntil(
        [&c, &wait] {
          if (wait->reply_in_handler) return false;
          return wait->countdown <= 0 || (wait->holds_countdown && c.wait_countdown <= 0);
        },
        INT_MAX);
  }
  Unlist(c, wait);
  return 1;
}

std::shared_ptr<ReplyWait> AnswerReplyWait(AccountSession& session, std::string_view module,
                                           std::string_view action) {
  for (const std::shared_ptr<ReplyWait>& wait : session.connection.reply_waits) {
    if (wait->answered || wait->action != action) continue;
    if (!wait->module.empty() && wait->module != module) continue;
    wait->answered = true;
    wait->countdown = 0;
    WakeWaits();
    return wait;
  }
  return nullptr;
}

void CountReplyWaitsDown(AccountSession& session) {
  bool expired = false;
  for (const std::shared_ptr<ReplyWait>& wait : session.connection.reply_waits)
    if (wait->countdown > 0 && --wait->countdown == 0) expired = true;
  if (expired) WakeWaits();
}
