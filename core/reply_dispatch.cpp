#include "core/reply_dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/panel_refresh.h"
#include "core/reply_decoding.h"
#include "core/request_routine.h"
#include "core/session_ref.h"
#include "platform/fiber.h"
#include "platform/game_socket.h"
#include "platform/wait_pumping.h"

namespace {

// The modules whose replies the program handles, as registered from above; every other module
// (chat among them) is decoded and dropped.
std::vector<ModuleRoute>& ModuleRoutes() {
  static std::vector<ModuleRoute> routes;
  return routes;
}

constexpr std::string_view kChatModule = "Mod_Chat_Base";

uint32_t ReadLength(const std::string& buffer, size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(buffer.data() + at);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

void PostCut(AccountSession& session) {
  GameConnection& c = session.connection;
  if (c.cut_posted) return;
  std::weak_ptr<AccountSession> weak = session.weak_from_this();
  QCoreApplication* app = QCoreApplication::instance();
  if (weak.expired() || !app) return;
  c.cut_posted = true;
  QMetaObject::invokeMethod(
      app,
      [weak] {
        std::shared_ptr<AccountSession> s = weak.lock();
        if (!s) return;
        // From here on a new arrival needs a cut of its own: this one may be inside a
        // handler's wait when it comes.
        s->connection.cut_posted = false;
        CutReplyFrames(*s);
      },
      Qt::QueuedConnection);
}

// Drops the bytes that are cut already, once they are at least half the buffer, so that many
// frames in one buffer cost linear time.
void CompactBuffer(GameConnection& c) {
  if (c.receive_offset == 0) return;
  if (c.receive_offset >= c.receive_buffer.size()) {
    c.receive_buffer.clear();
    c.receive_offset = 0;
  } else if (c.receive_offset * 2 >= c.receive_buffer.size()) {
    c.receive_buffer.erase(0, c.receive_offset);
    c.receive_offset = 0;
  }
}

bool IsSelectedAccount(const AccountSession& session) {
  // The session itself: during logins several sessions share the empty nickname.
  return SessionAt(g_selected_account) == &session;
}

}  // namespace

void RegisterModuleRoute(const ModuleRoute& route) {
  for (ModuleRoute& known : ModuleRoutes())
    if (known.module == route.module) {
      known = route;
      return;
    }
  ModuleRoutes().push_back(route);
}

const ModuleRoute* FindModuleRoute(std::string_view module) {
  for (const ModuleRoute& route : ModuleRoutes())
    if (route.module == module) return &route;
  return nullptr;
}

void OnGameSocketData(AccountSession& session, GameSocket& socket, std::string_view bytes) {
  if (session.removed || session.connection.socket.get() != &socket) return;
  ReceiveGameData(session, bytes);
}

void ReceiveGameData(AccountSession& session, std::string_view bytes) {
  GameConnection& c = session.connection;
  if (c.link_state == "step1") {
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    if (text.find("<?xml") != std::string_view::npos) c.wait_countdown = 0;
    return;
  }
  if (c.link_state == "step2") {
    if (bytes == std::string_view("\x01", 1)) c.wait_countdown = 0;
    return;
  }
  if (bytes.empty()) return;
  c.receive_buffer.append(bytes);
  PostCut(session);
}

void CutReplyFrames(AccountSession& session) {
  SessionRef ref(session);
  GameConnection& c = session.connection;
  while (!ref.Gone()) {
    // Read afresh every time: the dispatch below may have changed the buffer.
    const size_t at = c.receive_offset;
    if (c.receive_buffer.size() < at + 4) break;
    const int64_t length = static_cast<int32_t>(ReadLength(c.receive_buffer, at));
    if (length < 1 || length > static_cast<int64_t>(kMaxReplyFrameBytes)) {
      LogAccountLine(session, 1,
                     "->收到长度为" + std::to_string(length) + "的回复帧，已丢弃未处理的数据");
      c.receive_buffer.clear();
      c.receive_offset = 0;
      return;
    }
    const size_t end = at + 4 + static_cast<size_t>(length);
    if (c.receive_buffer.size() < end) break;
    std::string payload = c.receive_buffer.substr(at + 4, static_cast<size_t>(length));
    c.receive_offset = end;
    CompactBuffer(c);
    // A handler that sends and waits suspends its own fiber: the replies after it are handled
    // meanwhile, still in the order they came.
    StartFiber([ref, payload = std::move(payload)] {
      if (!ref.Gone()) DispatchReply(*ref, payload);
    });
  }
  CompactBuffer(c);
}

void DispatchReply(AccountSession& session, std::string_view payload) {
  DecodedMessage message = DecodeReply(payload);
  if (!message.error.empty()) {
    LogAccountLine(session, 1, "->回复已丢弃：" + message.error);
    return;
  }
  if (message.module.empty() || message.action.empty()) return;
  GameConnection& c = session.connection;
  std::shared_ptr<ReplyWait> latest;
  for (const std::shared_ptr<ReplyWait>& wait : c.reply_waits)
    if (wait->holds_countdown) latest = wait;
  const std::shared_ptr<ReplyWait> answered =
      AnswerReplyWait(session, message.module, message.action);
  // The countdown stands for the latest request's wait: it ends only when that wait got its
  // reply, never when an older routine's reply of the same name came.
  if (message.action == c.awaited_action &&
      (c.awaited_module.empty() || message.module == c.awaited_module) &&
      (!latest || latest->answered))
    c.wait_countdown = 0;
  if (message.module == kChatModule) return;
  const ModuleRoute* route = FindModuleRoute(message.module);
  if (!route) return;
  // The routine that asked goes on once the handler is through, as it finds the session then.
  struct EndOfHandler {
    std::shared_ptr<ReplyWait> wait;
    ~EndOfHandler() {
      if (!wait) return;
      wait->reply_in_handler = false;
      WakeWaits();
    }
  } end_of_handler{answered};
  if (answered) answered->reply_in_handler = true;
  route->dispatcher(session, message.action, message.reply);
  if (route->refresh && !session.removed && IsSelectedAccount(session)) route->refresh(session);
}
