#pragma once
// A game server on loopback for the tests.
//
// It listens on two free ports of 127.0.0.1: the policy port answers "<policy-file-request/>"
// and a zero byte with a cross-domain policy, the game port answers the opening line
// "GET / HTTP/1.1\r\nHost: ...\r\n\r\n" with the single byte 01 and then reads request frames,
// decodes them by the schema, records them, and answers from a script that the test sets.
//
// It runs on a thread of its own with its own event loop, so a client that blocks in a connect
// or waits on the test's thread never stalls it. Every public method may be called from any
// thread. Many clients may be connected at once; the game port numbers its links 1, 2, ... in
// the order it accepted them.
//
// It carries its own request decoder and reply encoder, written from the wire format and fed
// with the schema's field-type lists, so that it cannot share a mistake with the program's
// codec. Texts are GBK on this side (as the program holds them) and UTF-8 on the wire.
//
// Many links need many descriptors: a benchmark with a thousand accounts raises RLIMIT_NOFILE.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_stream.h"
#include "platform/json.h"

class QObject;
class QThread;

// A request as the fake read it off the wire.
struct FakeRequest {
  int connection = 0;  // the game link it came on
  int module_number = 0;
  int action_number = 0;
  std::string module;  // schema names; empty when the schema has no action with these numbers
  std::string action;  // a variant row ("login_short") when the body fits it and not its base
  // The fields as a JSON array text: ByteUtil 0..255, ShortUtil and IntUtil signed, LongUtil a
  // 64-bit integer, texts GBK, groups arrays of entries, a type without bytes null.
  std::string values;
  Bytes frame;        // the whole frame, length included
  std::string error;  // empty when the body held exactly the fields of its action
};

// Bytes the fake sends at one moment.
struct FakeSend {
  Bytes bytes;         // whole frames (several joined go out in one write), or any raw bytes
  int writes = 1;      // cut into this many writes of about equal size
  int pause_ms = 0;    // before each of the writes; several writes need a pause to arrive apart
  bool close = false;  // close the link after the bytes (without bytes: just close)
};
// What the fake sends after one request, in order. Empty: nothing (silence).
using FakeAnswer = std::vector<FakeSend>;
using FakeResponder = std::function<FakeAnswer(const FakeRequest&)>;

// An account's game page as a QQ portal writes it (every parameter in double quotes of its own),
// pointing at a game server on 127.0.0.1:`port`.
std::string QqGamePageText(int port);

class FakeGameServer {
 public:
  // Takes the field types from g_schema (load the protocol tables first), starts the server's
  // thread and listens.
  FakeGameServer();
  ~FakeGameServer();
  FakeGameServer(const FakeGameServer&) = delete;
  FakeGameServer& operator=(const FakeGameServer&) = delete;

  static std::string Host() { return "127.0.0.1"; }
  int GamePort() const { return game_port_; }
  int PolicyPort() const { return policy_port_; }

  // ---- Frames (thread-safe; a mistake in the script throws std::invalid_argument)

  // The reply frame of module.action: values is a JSON array text in the order of the action's
  // response types (texts GBK, groups arrays of entries; a type without bytes still takes a
  // value, which is passed over). compress sends the payload as a zlib stream.
  Bytes Frame(std::string_view module, std::string_view action, std::string_view values,
              bool compress = false) const;
  Bytes Frame(std::string_view module, std::string_view action, const Json& values,
              bool compress = false) const;
  // The reply of module.action with every number 0, every text and group empty.
  Bytes ZeroFrame(std::string_view module, std::string_view action) const;
  // A frame around any payload (unknown numbers, cut fields).
  static Bytes FrameOfPayload(std::string_view payload);
  // What the fake makes of one request frame (connection 0).
  FakeRequest Decode(std::string_view frame) const;

  // ---- Script. Answers are counted per link and per script: the n-th request of module.action
  // on a link gets the n-th answer; after the last one the last again, or nothing when
  // repeat_last is false. Setting a script again starts the count anew. A request of a variant
  // row ("login_short") without a script of its own takes its base row's script. An action
  // without a script gets no answer, unless zero replies are switched on.

  void Answer(std::string_view module, std::string_view action, std::vector<FakeAnswer> answers,
              bool repeat_last = true);
  // Every request of module.action gets this reply.
  void Reply(std::string_view module, std::string_view action, std::string_view values);
  // One reply per request, in turn.
  void ReplySequence(std::string_view module, std::string_view action,
                     const std::vector<std::string>& values, bool repeat_last = true);
  // The answer is made for each request on the server's thread; the responder may call Frame
  // but none of the methods that send.
  void AnswerWith(std::string_view module, std::string_view action, FakeResponder responder);
  // No answer to module.action (drops its script).
  void Silence(std::string_view module, std::string_view action);
  // Requests without a script get ZeroFrame of their action.
  void SetZeroReplies(bool on);

  // Handshakes that get no answer, for the clients' time-outs.
  void SetPolicySilent(bool silent);
  // Close the policy link right after the answer, as many policy servers do.
  void SetPolicyClosesAfterAnswer(bool closes);
  void SetOpeningSilent(bool silent);

  // ---- Now. connection 0 means every open game link. Sends queue behind what a link still has
  // to send.
  void Push(FakeSend send, int connection = 0);
  void Push(Bytes frame, int connection = 0) { Push(FakeSend{std::move(frame)}, connection); }
  void Close(int connection = 0);

  // ---- Records
  std::vector<FakeRequest> Requests() const;
  // "action values" of each request, in order.
  std::vector<std::string> ActionsAndValues() const;
  size_t RequestCount() const;
  // Requests of module.action so far.
  int CountOf(std::string_view module, std::string_view action) const;
  void ClearRequests();
  int ConnectionCount() const;      // game links accepted so far
  int OpenConnectionCount() const;  // game links still open
  // The opening line as the link sent it, "" when it sent none (yet).
  std::string OpeningLine(int connection) const;
  int PolicyRequestCount() const;
  int OpenPolicyConnectionCount() const;

  // Wait processing the caller's events (WaitPumpingUntil); false on time-out.
  bool WaitForRequests(size_t count, int timeout_ms = 10000) const;
  bool WaitForRequest(std::string_view module, std::string_view action, int count = 1,
                      int timeout_ms = 10000) const;
  bool WaitForConnections(int count, int timeout_ms = 10000) const;

  // The wire codec's own type list, compiled from the schema.
  struct Type;
  struct Action;

 private:
  class Engine;
  struct Rule;
  struct State;

  const Action* FindAction(std::string_view module, std::string_view action) const;
  const Action& ActionOrThrow(std::string_view module, std::string_view action) const;
  Bytes EncodeUtf8Values(const Action& action, const Json& values, bool compress) const;
  void SetRule(std::string_view module, std::string_view action, std::shared_ptr<Rule> rule);
  void Stop();
  // Runs fn on the server's thread and returns when it has run.
  void RunOnServer(const std::function<void()>& fn) const;

  std::vector<Action> actions_;  // schema order; never changed after construction
  std::unique_ptr<State> state_;
  std::unique_ptr<QThread> thread_;
  QObject* context_ = nullptr;  // lives on the server's thread
  std::unique_ptr<Engine> engine_;    // made, used and destroyed on the server's thread
  int game_port_ = 0;
  int policy_port_ = 0;
};
