#include "hosting/hosting_link.h"

#include <QCoreApplication>
#include <QDir>

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/app_record.h"
#include "core/app_settings.h"
#include "core/program_settings.h"
#include "hosting/hosting_replies.h"
#include "hosting/hosting_servers.h"
#include "login/account_file.h"
#include "platform/fiber.h"
#include "platform/game_socket.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "platform/rc4.h"
#include "platform/run_directory.h"
#include "platform/wait_pumping.h"

namespace {

constexpr std::string_view kStart = "STA";
constexpr std::string_view kEnd = "END";
constexpr std::string_view kSeparator = "@#$";

std::unique_ptr<GameSocket> g_hosting_socket;
// The outer key of the open link, read when it was opened.
std::string g_link_frame_key;
// Arrivals not yet cut, each kept whole: whether one begins with "STA" matters to the cut.
std::vector<std::string> g_hosting_arrivals;
struct QueuedReply {
  std::string command;
  std::string payload;
  // Set when the reply refused a waiting hand-over: the account it was for.
  std::optional<std::string> refused_hand_over;
};
std::deque<QueuedReply> g_hosting_replies;
std::weak_ptr<HandOverWait> g_hand_over;
bool g_cut_posted = false;
bool g_replies_running = false;
bool g_replies_overflowed = false;

void LogHostingLine(std::string_view text) { LogAccountLine(AccountSession(), 0, text); }

// Cuts the text at its first zero byte, as the reply texts are read.
std::string UpToZero(std::string_view bytes) {
  return std::string(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
}

bool IsUsableAlphabet(std::string_view alphabet) {
  if (alphabet.size() != 62) return false;
  std::set<char> seen;
  for (char c : alphabet) {
    if (c < 0x20 || c > 0x7e || !seen.insert(c).second) return false;
  }
  return true;
}

// A port as decimal digits only, 1..65535; 0 otherwise.
int ParsePort(std::string_view text) {
  if (text.empty() || text.size() > 5) return 0;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : 0;
}

// The link a hand-over's request went on is gone: no answer can come any more.
void EndHandOverWaitByClose() {
  std::shared_ptr<HandOverWait> wait = g_hand_over.lock();
  if (!wait || wait->answer != HandOverAnswer::kWaiting) return;
  wait->answer = HandOverAnswer::kLinkClosed;
  WakeWaits();
}

void CloseHostingSocket() {
  if (g_hosting_socket) g_hosting_socket->Disconnect();
  g_app.hosting_connected = 0;
  EndHandOverWaitByClose();
}

// Where a frame that begins at 0 ends (the position after its "END"), or npos. With at_end a
// last "S" or "ST" may follow the "END" too: an arrival beginning with "STA" completes it.
size_t FrameEnd(const std::string& buffer, bool at_end) {
  for (size_t end = buffer.find(kEnd, kStart.size()); end != std::string::npos;
       end = buffer.find(kEnd, end + 1)) {
    const size_t after = end + kEnd.size();
    const std::string_view rest = std::string_view(buffer).substr(after);
    if (rest.empty() || rest.substr(0, kStart.size()) == kStart) return after;
    if (at_end && rest.size() < kStart.size() && kStart.substr(0, rest.size()) == rest) {
      return after;
    }
  }
  return std::string::npos;
}

void TakeFrames(std::string& buffer, bool at_end, std::vector<std::string>& bodies) {
  while (true) {
    const size_t start = buffer.find(kStart);
    if (start == std::string::npos) {
      // Keep a last "S" or "ST": the next arrival may complete the mark.
      size_t keep = 0;
      if (buffer.size() >= 2 && buffer.compare(buffer.size() - 2, 2, "ST") == 0) {
        keep = 2;
      } else if (!buffer.empty() && buffer.back() == 'S') {
        keep = 1;
      }
      buffer.erase(0, buffer.size() - keep);
      return;
    }
    buffer.erase(0, start);
    const size_t end = FrameEnd(buffer, at_end);
    if (end == std::string::npos) return;
    const size_t body_end = buffer.rfind(kEnd, end - kEnd.size());
    bodies.push_back(buffer.substr(kStart.size(), body_end - kStart.size()));
    buffer.erase(0, end);
  }
}

void RunQueuedReplies() {
  if (g_replies_running) return;
  g_replies_running = true;
  while (!g_hosting_replies.empty()) {
    QueuedReply reply = std::move(g_hosting_replies.front());
    g_hosting_replies.pop_front();
    if (reply.refused_hand_over) {
      ReportRefusedHandOver(*reply.refused_hand_over, reply.command, reply.payload);
    } else {
      RunHostingReplyTable(reply.command, reply.payload);
    }
  }
  g_replies_running = false;
  g_replies_overflowed = false;
}

void CutHostingArrivals() {
  g_cut_posted = false;
  const std::vector<std::string> arrivals = std::exchange(g_hosting_arrivals, {});
  for (const std::string& arrival : arrivals) {
    bool oversize = false;
    const std::vector<std::string> bodies = CutHostingFrames(g_hosting_buffer, arrival, &oversize);
    if (oversize) LogHostingLine("托管服务器的数据过长，已丢弃");
    for (const std::string& enciphered : bodies) {
      std::string command;
      std::string payload;
      if (!DecodeHostingReply(enciphered, g_link_frame_key, &command, &payload)) continue;
      // Settled here, in the order of arrival, so that a close right after the answer cannot
      // overtake it; reported when the reply's turn comes.
      std::optional<std::string> refused;
      if (std::shared_ptr<HandOverWait> wait = g_hand_over.lock();
          wait && wait->answer == HandOverAnswer::kWaiting) {
        const bool accepted = command == "suc_login" || command == "suc2_login";
        wait->answer = accepted ? HandOverAnswer::kAccepted : HandOverAnswer::kRefused;
        if (!accepted) refused = wait->account_key;
        WakeWaits();
      }
      if (g_hosting_replies.size() >= kMaxQueuedHostingReplies) {
        if (!g_replies_overflowed) LogHostingLine("托管服务器的回复过多，已丢弃");
        g_replies_overflowed = true;
        continue;
      }
      g_hosting_replies.push_back({std::move(command), std::move(payload), std::move(refused)});
    }
  }
  // A reply whose box is open keeps the queue running; the next one waits for it.
  if (!g_hosting_replies.empty()) StartFiber(RunQueuedReplies);
}

GameSocket& HostingSocket() {
  if (!g_hosting_socket) {
    g_hosting_socket = std::make_unique<GameSocket>("托管");
    g_hosting_socket->SetDataHandler([](GameSocket&, std::string bytes) { OnHostingData(bytes); });
    g_hosting_socket->SetCloseHandler([](GameSocket&) { OnHostingDisconnected(); });
  }
  return *g_hosting_socket;
}

}  // namespace

std::string HostingFrameKeySetting() {
  std::string key = ProgramSetting(kAppSettingsSection, "托管帧密钥", kDefaultHostingFrameKey);
  if (!key.empty()) return key;
  LogHostingLine("托管帧密钥为空，使用默认密钥");
  return kDefaultHostingFrameKey;
}

std::string HostingAlphabetSetting() {
  const std::string fallback(kDefaultScrambleAlphabet);
  std::string alphabet = ProgramSetting(kAppSettingsSection, "托管字母表", fallback);
  if (IsUsableAlphabet(alphabet)) return alphabet;
  LogHostingLine("托管字母表不是62个不同的可见字符，使用默认字母表");
  return fallback;
}

void SelectHostingServer(int index, std::string_view name) {
  if (index <= 0) return;
  const QString path = QDir::current().filePath(FileNameFromText(kHostingServersFileName));
  const std::string alphabet = HostingAlphabetSetting();
  // A missing key reads as empty, which gives no address.
  const std::string host =
      UnscrambleText(ReadProfileString(path, name, "WEB_IP", ""), alphabet, 1);
  const int port = ParsePort(UnscrambleText(ReadProfileString(path, name, "WEB_PORT", ""), alphabet, 1));
  const bool usable = !host.empty() && port != 0;
  const std::string new_host = usable ? host : std::string();
  const int32_t new_port = usable ? port : 0;
  // The link stays with the server it was opened to; another choice must not inherit it.
  if (new_host != g_app.hosting_host || new_port != g_app.hosting_port) CloseHostingSocket();
  g_app.hosting_host = new_host;
  g_app.hosting_port = new_port;
  if (!usable) MessageBox::Show("未读取到服务器信息，请选择其他", "提示", MessageIcon::kError);
}

int32_t ConnectHostingServer() {
  GameSocket& socket = HostingSocket();
  if (socket.IsConnected()) {
    g_app.hosting_connected = 1;
    return 1;
  }
  // Bytes of an earlier link never join frames of this one.
  g_hosting_buffer.clear();
  g_hosting_arrivals.clear();
  g_link_frame_key = HostingFrameKeySetting();
  if (socket.Connect(g_app.hosting_host, g_app.hosting_port)) {
    g_app.hosting_connected = 1;
    return 1;
  }
  g_app.hosting_connected = 0;
  MessageBox::Show("连接托管服务器失败", "提示", MessageIcon::kWarning);
  return 0;
}

int32_t SendHostingMessage(std::string_view command, std::string_view payload,
                           std::string_view inner_key, int32_t use_inner_key) {
  if (!ConnectHostingServer()) return 0;
  std::string body(command);
  body += kSeparator;
  body += g_app.game_code;
  body += kSeparator;
  body += use_inner_key ? Rc4(inner_key, payload) : std::string(payload);
  std::string frame(kStart);
  frame += Rc4(g_link_frame_key, body);
  frame += kEnd;
  // The connect may have served events that closed the link again.
  if (!g_hosting_socket || !g_hosting_socket->Send(frame)) return 0;
  return 1;
}

std::vector<std::string> CutHostingFrames(std::string& buffer, std::string_view arrival,
                                          bool* oversize) {
  std::vector<std::string> bodies;
  if (oversize) *oversize = false;
  if (arrival.substr(0, kStart.size()) == kStart) {
    // A frame that waited only for its successor's mark is finished; anything else is lost.
    TakeFrames(buffer, true, bodies);
    buffer.assign(arrival);
  } else {
    buffer.append(arrival);
  }
  TakeFrames(buffer, false, bodies);
  if (buffer.size() > kMaxHostingFrameBytes) {
    buffer.clear();
    if (oversize) *oversize = true;
  }
  return bodies;
}

bool DecodeHostingReply(std::string_view enciphered_body, std::string_view frame_key,
                        std::string* command, std::string* payload) {
  const std::string body = Rc4(frame_key, enciphered_body);
  const size_t separator = body.find(kSeparator);
  if (separator == std::string::npos ||
      body.find(kSeparator, separator + kSeparator.size()) != std::string::npos) {
    return false;
  }
  *command = UpToZero(std::string_view(body).substr(0, separator));
  *payload = UpToZero(Rc4(g_app.game_code, std::string_view(body).substr(separator + 3)));
  return true;
}

void OnHostingData(std::string_view bytes) {
  g_hosting_arrivals.emplace_back(bytes);
  QCoreApplication* app = QCoreApplication::instance();
  if (g_cut_posted || !app) return;
  g_cut_posted = true;
  QMetaObject::invokeMethod(app, CutHostingArrivals, Qt::QueuedConnection);
}

void OnHostingDisconnected() {
  g_app.hosting_connected = 0;
  // What arrived before the close is read first: an answer followed by a close is an answer.
  if (!g_hosting_arrivals.empty()) CutHostingArrivals();
  EndHandOverWaitByClose();
}

std::shared_ptr<HandOverWait> ExpectHandOverAnswer(std::string account_key) {
  // Bytes that came before the request cannot answer it.
  if (!g_hosting_arrivals.empty()) CutHostingArrivals();
  auto wait = std::make_shared<HandOverWait>();
  wait->account_key = std::move(account_key);
  g_hand_over = wait;
  return wait;
}

bool HandOverAwaitingAnswer() {
  std::shared_ptr<HandOverWait> wait = g_hand_over.lock();
  return wait && wait->answer == HandOverAnswer::kWaiting;
}

void ResetHostingLink() {
  EndHandOverWaitByClose();
  g_hosting_socket.reset();
  g_app.hosting_connected = 0;
  g_hosting_buffer.clear();
  g_hosting_arrivals.clear();
  g_hosting_replies.clear();
  g_replies_overflowed = false;
}
