/*
 * A loopback TCP server for tests that speaks the game's framed protocol. At construction it
 * compiles the loaded schema into field types for each action, then runs Engine on its own
 * QThread. Engine decodes each request frame into a FakeRequest, records it and answers by the
 * rule the test set for "module.action". The test's thread reaches Engine only through
 * RunOnServer's blocking calls and through State, where every field sits under one mutex. A second
 * listener answers zero-terminated policy requests, and a game connection may begin with a GET
 * opening that is answered by one 0x01 byte.
 */
#include "tests/fakes/fake_game_server.h"

#include <zlib.h>

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

#include "core/protocol.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"

// group holds the field types of one entry when kind is kGroup; an unknown type name compiles to
// kNothing.
struct FakeGameServer::Type {
  enum Kind { kBoolean, kByte, kShort, kInt, kLong, kFloat, kDouble, kString, kNothing, kGroup };
  Kind kind = kNothing;
  std::vector<Type> group;
};

// One schema row. module_number and action_number are the two header bytes. When this row has no
// rule, the rule of variant_of, another row of the same module, answers for it.
struct FakeGameServer::Action {
  std::string module;
  std::string name;
  std::string variant_of;
  int module_number = 0;
  int action_number = 0;
  std::vector<Type> request;
  std::vector<Type> response;
};

namespace {

using Type = FakeGameServer::Type;
using Action = FakeGameServer::Action;

// A request whose length is below 2 or above 1 << 20 = 1048576 ends its link.
constexpr size_t kMaxRequestFrame = 1 << 20;
const char kPolicyRequest[] = "<policy-file-request/>";
const char kPolicyAnswer[] =
    "<?xml version=\"1.0\"?><cross-domain-policy>"
    "<allow-access-from domain=\"*\" to-ports=\"*\" /></cross-domain-policy>";

// A list that is not an array compiles to nothing. A nested array becomes a kGroup, compiled
// recursively, and any other entry is looked up by name. A number such as 7 therefore becomes
// kNothing, a field that writes and reads no bytes.
std::vector<Type> CompileTypes(json_object* list) {
  std::vector<Type> out;
  if (!json_object_is_type(list, json_type_array)) return out;
  for (size_t i = 0; i < json_object_array_length(list); ++i) {
    json_object* t = json_object_array_get_idx(list, i);
    Type type;
    if (json_object_is_type(t, json_type_array)) {
      type.kind = Type::kGroup;
      type.group = CompileTypes(t);
    } else {
      static const std::map<std::string, Type::Kind> kNames = {
          {"BooleanUtil", Type::kBoolean}, {"ByteUtil", Type::kByte},
          {"ShortUtil", Type::kShort},     {"IntUtil", Type::kInt},
          {"LongUtil", Type::kLong},       {"FloatUtil", Type::kFloat},
          {"DoubleUtil", Type::kDouble},   {"StringUtil", Type::kString}};
      auto it = kNames.find(JsonToText(t));
      type.kind = it == kNames.end() ? Type::kNothing : it->second;
    }
    out.push_back(std::move(type));
  }
  return out;
}

// ---- Wire writing: every value big-endian.

void PutBig(Bytes& out, uint64_t value, int size) {
  // Writes the low size bytes, most significant first, and drops higher bits. 258 in one byte
  // gives 02, and -2 cast to uint64_t gives FF FE in two bytes.
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Frame-building calls made on the test's thread surface this as an exception; AnswerTo catches
// one thrown from a responder.
[[noreturn]] void Refuse(const std::string& why) { throw std::invalid_argument(why); }

// Booleans are accepted as numbers here, while the float and double cases below refuse them.
int64_t NumberOf(json_object* v, const std::string& where) {
  json_type t = json_object_get_type(v);
  if (t != json_type_int && t != json_type_double && t != json_type_boolean)
    Refuse(where + ": not a number");
  return JsonToInt64(v);
}

// The count of values must equal the count of fields exactly. where grows with each index, such as
// "Mod.act[2][0]", so a refusal names the field's path.
void EncodeList(Bytes& out, json_object* values, const std::vector<Type>& types,
                const std::string& where) {
  if (!json_object_is_type(values, json_type_array)) Refuse(where + ": not an array");
  if (json_object_array_length(values) != types.size())
    Refuse(where + ": " + std::to_string(json_object_array_length(values)) + " values for " +
           std::to_string(types.size()) + " fields");
  for (size_t i = 0; i < types.size(); ++i) {
    json_object* v = json_object_array_get_idx(values, i);
    const std::string at = where + "[" + std::to_string(i) + "]";
    switch (types[i].kind) {
      case Type::kBoolean:
        // Any nonzero number, or true, goes out as 1.
        PutBig(out, NumberOf(v, at) != 0 ? 1 : 0, 1);
        break;
      case Type::kByte:
        // Byte and short keep only the low 8 or 16 bits of the number.
        PutBig(out, static_cast<uint64_t>(NumberOf(v, at)), 1);
        break;
      case Type::kShort:
        PutBig(out, static_cast<uint64_t>(NumberOf(v, at)), 2);
        break;
      case Type::kInt:
        PutBig(out, static_cast<uint64_t>(NumberOf(v, at)), 4);
        break;
      case Type::kLong: {
        // High half as a signed 32-bit number, then the low half unsigned: together the
        // 64-bit two's complement.
        uint64_t n = static_cast<uint64_t>(NumberOf(v, at));
        PutBig(out, n >> 32, 4);
        PutBig(out, n & 0xFFFFFFFFu, 4);
        break;
      }
      case Type::kFloat: {
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
          Refuse(at + ": not a number");
        // The double is narrowed to float before its IEEE bits go out, so 1.5 becomes 3F C0 00 00.
        float f = static_cast<float>(json_object_get_double(v));
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutBig(out, bits, 4);
        break;
      }
      case Type::kDouble: {
        if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double))
          Refuse(at + ": not a number");
        double d = json_object_get_double(v);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        PutBig(out, bits, 8);
        break;
      }
      case Type::kString: {
        if (!json_object_is_type(v, json_type_string)) Refuse(at + ": not a text");
        // n is the byte count of the JSON text; values reach this point as UTF-8, so the length
        // counts UTF-8 bytes.
        size_t n = static_cast<size_t>(json_object_get_string_len(v));
        if (n > 0xFFFF) Refuse(at + ": text longer than 65535 bytes");
        PutBig(out, n, 2);
        out.append(json_object_get_string(v), n);
        break;
      }
      // The value is skipped, but it still counts toward the length check above.
      case Type::kNothing:
        break;
      case Type::kGroup: {
        if (!json_object_is_type(v, json_type_array)) Refuse(at + ": a group needs an array");
        size_t n = json_object_array_length(v);
        if (n > 0xFFFF) Refuse(at + ": more than 65535 entries");
        PutBig(out, n, 2);
        // Each entry must itself be an array with exactly as many values as the group has fields.
        for (size_t e = 0; e < n; ++e)
          EncodeList(out, json_object_array_get_idx(v, e), types[i].group,
                     at + "[" + std::to_string(e) + "]");
        break;
      }
    }
  }
}

void EncodeZeros(Bytes& out, const std::vector<Type>& types) {
  // Sizes follow the Kind order. A text or group gets a zero 2-byte length or count, so no group
  // entries follow, and kNothing writes nothing.
  static const int kSizes[] = {1, 1, 2, 4, 8, 4, 8, 2, 0, 2};  // by Type::Kind
  for (const Type& t : types) out.append(static_cast<size_t>(kSizes[t.kind]), '\0');
}

// The whole payload, header bytes included, goes through zlib's compress. The buffer is sized by
// compressBound and then shrunk to the real size.
Bytes Deflate(std::string_view payload) {
  uLongf size = compressBound(payload.size());
  Bytes out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(payload.data()), payload.size()) != Z_OK)
    Refuse("payload does not compress");
  out.resize(size);
  return out;
}

// ---- Wire reading

class Reader {
 public:
  // A cursor over a frame body. A read past the end sets short_, jumps to the end and returns 0 or
  // an empty view, so every later read fails the same way and callers need to check Short() only
  // once.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Short() const { return short_; }
  size_t Left() const { return bytes_.size() - pos_; }
  uint64_t Big(int size) {
    if (Left() < static_cast<size_t>(size)) {
      short_ = true;
      pos_ = bytes_.size();
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_++]);
    return v;
  }
  std::string_view Take(size_t n) {
    if (Left() < n) {
      short_ = true;
      pos_ = bytes_.size();
      return {};
    }
    std::string_view v = bytes_.substr(pos_, n);
    pos_ += n;
    return v;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  bool short_ = false;
};

// Stops adding values once the body runs short, so the array can hold fewer entries than types.
// kNothing adds a JSON null. Short and int are sign-extended, while a byte stays between 0 and
// 255.
Json DecodeList(Reader& in, const std::vector<Type>& types) {
  Json out = Json::NewArray();
  for (const Type& t : types) {
    if (in.Short()) break;
    json_object* v = nullptr;
    switch (t.kind) {
      case Type::kBoolean:
        v = json_object_new_boolean(in.Big(1) != 0);
        break;
      case Type::kByte:
        v = json_object_new_int64(static_cast<int64_t>(in.Big(1)));
        break;
      case Type::kShort:
        v = json_object_new_int64(static_cast<int16_t>(in.Big(2)));
        break;
      case Type::kInt:
        v = json_object_new_int64(static_cast<int32_t>(in.Big(4)));
        break;
      case Type::kLong: {
        // The high half is read as signed and the low half as unsigned; together they form the
        // 64-bit two's complement.
        int64_t high = static_cast<int32_t>(in.Big(4));
        uint64_t low = in.Big(4);
        v = json_object_new_int64(static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low));
        break;
      }
      case Type::kFloat: {
        uint32_t bits = static_cast<uint32_t>(in.Big(4));
        float f;
        std::memcpy(&f, &bits, 4);
        v = json_object_new_double(f);
        break;
      }
      case Type::kDouble: {
        uint64_t bits = in.Big(8);
        double d;
        std::memcpy(&d, &bits, 8);
        v = json_object_new_double(d);
        break;
      }
      case Type::kString: {
        // When the body runs short, Take returns an empty view and the text comes out empty.
        std::string text = Utf8ToText(in.Take(static_cast<size_t>(in.Big(2))));
        v = json_object_new_string_len(text.data(), static_cast<int>(text.size()));
        break;
      }
      case Type::kNothing:
        v = nullptr;
        break;
      case Type::kGroup: {
        uint64_t n = in.Big(2);
        Json entries = Json::NewArray();
        // The entry loop also stops early when the body runs out, even before the count is
        // reached.
        for (uint64_t e = 0; e < n && !in.Short(); ++e)
          json_object_array_add(entries.get(), DecodeList(in, t.group).release());
        v = entries.release();
        break;
      }
    }
    json_object_array_add(out.get(), v);
  }
  return out;
}

struct Decoded {
  std::string values;
  std::string error;
};

// error stays empty only when the body fits the types exactly. An int field given a 5-byte body,
// for example, reports 1 byte left over.
Decoded DecodeBody(std::string_view body, const std::vector<Type>& types) {
  Reader in(body);
  Decoded d;
  d.values = DecodeList(in, types).ToString();
  if (in.Short())
    d.error = "the body ends before its fields";
  else if (in.Left() > 0)
    d.error = std::to_string(in.Left()) + " bytes left over after the fields";
  return d;
}

}  // namespace

// ---- Shared between the test's threads and the server's thread; all under mutex.

struct FakeGameServer::Rule {
  std::vector<FakeAnswer> answers;
  bool repeat_last = true;
  FakeResponder responder;
  std::map<int, size_t> served;  // per link
};

// links grows by one for each accepted game connection and never shrinks. Connection ids start at
// 1 and are never reused.
struct FakeGameServer::State {
  mutable std::mutex mutex;
  std::map<std::string, std::shared_ptr<Rule>> rules;  // "module.action"
  bool zero_replies = false;
  bool policy_silent = false;
  bool policy_closes = false;
  bool opening_silent = false;
  std::vector<FakeRequest> requests;
  struct Link {
    std::string opening;
    bool open = true;
  };
  std::vector<Link> links;  // index = connection - 1
  int policy_requests = 0;
  int open_policy_links = 0;
};

namespace {
std::string RuleKey(std::string_view module, std::string_view action) {
  return std::string(module) + "." + std::string(action);
}
}  // namespace

// ---- The server's side: sockets, on the server's thread only.

class FakeGameServer::Engine {
 public:
  // Port 0 lets the system pick a free port. A failed listen leaves serverPort at 0, which the
  // constructor checks. Both servers live on the thread where Engine is built, so the accept
  // lambdas run there.
  explicit Engine(FakeGameServer& owner) : owner_(owner) {
    game_.listen(QHostAddress::LocalHost, 0);
    policy_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&game_, &QTcpServer::newConnection, &game_, [this] { AcceptGame(); });
    QObject::connect(&policy_, &QTcpServer::newConnection, &policy_, [this] { AcceptPolicy(); });
  }

  // Signals are cut before abort, so a disconnected signal cannot reach Drop or erase from the
  // containers being walked here.
  ~Engine() {
    for (auto& [id, link] : links_) {
      QObject::disconnect(link.socket, nullptr, nullptr, nullptr);
      link.socket->abort();
      delete link.socket;
    }
    for (QTcpSocket* s : policy_links_) {
      QObject::disconnect(s, nullptr, nullptr, nullptr);
      s->abort();
      delete s;
    }
  }

  int GamePort() const { return game_.serverPort(); }
  int PolicyPort() const { return policy_.serverPort(); }

  // Splits the bytes into near-equal writes, capped at the byte count and never fewer than 1; 10
  // bytes in 3 writes go out as 4, 3 and 3. Each piece waits pause_ms first, and an empty send
  // still makes one empty step. A link that is unknown or already closing is ignored.
  void Enqueue(int connection, const FakeSend& send) {
    auto it = links_.find(connection);
    if (it == links_.end() || it->second.closing) return;
    Link& link = it->second;
    const size_t size = send.bytes.size();
    const size_t wanted = send.writes < 1 ? 1 : static_cast<size_t>(send.writes);
    const size_t writes = std::min<size_t>(wanted, std::max<size_t>(size, 1));
    size_t at = 0;
    for (size_t w = 0; w < writes; ++w) {
      size_t n = size / writes + (w < size % writes ? 1 : 0);
      link.out.push_back(Step{send.pause_ms, send.bytes.substr(at, n), false});
      at += n;
    }
    if (send.close) link.out.push_back(Step{0, Bytes(), true});
    Pump(connection);
  }

  // Includes links that are closing but have not yet disconnected, because only Drop removes an
  // entry.
  std::vector<int> OpenLinks() const {
    std::vector<int> ids;
    for (const auto& [id, link] : links_) ids.push_back(id);
    return ids;
  }

 private:
  struct Step {
    int pause_ms = 0;
    Bytes bytes;
    bool close = false;
  };
  // in holds bytes not yet consumed. opening_done turns true once the GET opening has been read or
  // skipped.
  struct Link {
    QTcpSocket* socket = nullptr;
    Bytes in;
    bool opening_done = false;
    std::deque<Step> out;
    bool waiting = false;  // a paused step is due on a timer
    bool closing = false;
  };

  void AcceptGame() {
    while (QTcpSocket* s = game_.nextPendingConnection()) {
      // The socket is taken from the server's ownership, so only Engine or deleteLater frees it.
      s->setParent(nullptr);
      s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      int id;
      {
        std::lock_guard lock(owner_.state_->mutex);
        owner_.state_->links.emplace_back();
        // The id is the new size of links, so it is 1-based and matches the index id - 1.
        id = static_cast<int>(owner_.state_->links.size());
      }
      links_[id].socket = s;
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, id] { ReadGame(id); });
      QObject::connect(s, &QTcpSocket::disconnected, s, [this, id] { Drop(id); });
    }
  }

  void AcceptPolicy() {
    while (QTcpSocket* s = policy_.nextPendingConnection()) {
      s->setParent(nullptr);
      policy_links_.push_back(s);
      {
        std::lock_guard lock(owner_.state_->mutex);
        ++owner_.state_->open_policy_links;
      }
      // buffer collects partial reads until a zero byte ends a message. Every message counts as a
      // policy request, but only the exact policy text gets an answer.
      auto buffer = std::make_shared<Bytes>();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
        QByteArray got = s->readAll();
        buffer->append(got.constData(), static_cast<size_t>(got.size()));
        size_t zero = buffer->find('\0');
        if (zero == Bytes::npos) return;
        bool asked = buffer->compare(0, zero, kPolicyRequest) == 0;
        buffer->erase(0, zero + 1);
        bool silent;
        bool closes;
        {
          std::lock_guard lock(owner_.state_->mutex);
          ++owner_.state_->policy_requests;
          silent = owner_.state_->policy_silent;
          closes = owner_.state_->policy_closes;
        }
        if (asked && !silent) {
          s->write(kPolicyAnswer, sizeof(kPolicyAnswer));  // with its terminating zero
          s->flush();
          if (closes) s->disconnectFromHost();
        }
      });
      QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
        {
          std::lock_guard lock(owner_.state_->mutex);
          --owner_.state_->open_policy_links;
        }
        std::erase(policy_links_, s);
        s->deleteLater();
      });
    }
  }

  void ReadGame(int id) {
    auto it = links_.find(id);
    if (it == links_.end()) return;
    Link& link = it->second;
    QByteArray got = link.socket->readAll();
    link.in.append(got.constData(), static_cast<size_t>(got.size()));
    if (!link.opening_done) {
      // A client that skips the opening line goes straight to its frames.
      if (link.in.size() >= 4 && link.in.compare(0, 4, "GET ") != 0) {
        link.opening_done = true;
      } else {
        size_t end = link.in.find("\r\n\r\n");
        if (end == Bytes::npos) return;
        bool silent;
        {
          std::lock_guard lock(owner_.state_->mutex);
          // The stored opening includes its terminating blank line.
          owner_.state_->links[id - 1].opening = link.in.substr(0, end + 4);
          silent = owner_.state_->opening_silent;
        }
        link.in.erase(0, end + 4);
        link.opening_done = true;
        if (!silent) Enqueue(id, FakeSend{Bytes(1, '\x01')});
      }
    }
    // links_ is checked on every pass because a close sent while answering can disconnect at once
    // and Drop the link, which erases it.
    while (links_.count(id) && link.in.size() >= 4) {
      uint32_t n = (static_cast<uint32_t>(static_cast<unsigned char>(link.in[0])) << 24) |
                   (static_cast<unsigned char>(link.in[1]) << 16) |
                   (static_cast<unsigned char>(link.in[2]) << 8) |
                   static_cast<unsigned char>(link.in[3]);
      // n counts the module and action bytes plus the body, so 2 is the smallest valid length.
      if (n < 2 || n > kMaxRequestFrame) {
        // No real client sends this; record it so the test sees it, and end the link.
        FakeRequest bad;
        bad.connection = id;
        bad.frame = link.in;
        bad.error = "bad frame length " + std::to_string(n);
        link.in.clear();
        Record(std::move(bad));
        Enqueue(id, FakeSend{Bytes(), 1, 0, true});
        return;
      }
      if (link.in.size() < 4 + static_cast<size_t>(n)) return;
      // The slice passed on still carries its 4-byte length, which Decode checks again.
      FakeRequest request = owner_.Decode(std::string_view(link.in).substr(0, 4 + n));
      link.in.erase(0, 4 + n);
      request.connection = id;
      FakeAnswer answer = AnswerTo(request);
      Record(request);  // before the answer goes out, so a client that got it finds the record
      for (const FakeSend& send : answer) Enqueue(id, send);
    }
  }

  void Record(FakeRequest request) {
    std::lock_guard lock(owner_.state_->mutex);
    owner_.state_->requests.push_back(std::move(request));
  }

  // A rule is looked up first under the row's own key, then under its variant_of key. Without
  // either, a zero frame goes out when zero replies are on; otherwise there is no answer. A
  // request that could not be decoded is never answered.
  FakeAnswer AnswerTo(FakeRequest& request) {
    if (request.action.empty()) return {};
    FakeResponder responder;
    {
      std::lock_guard lock(owner_.state_->mutex);
      auto& rules = owner_.state_->rules;
      auto rule = rules.find(RuleKey(request.module, request.action));
      if (rule == rules.end()) {
        const Action* row = owner_.FindAction(request.module, request.action);
        if (row && !row->variant_of.empty())
          rule = rules.find(RuleKey(row->module, row->variant_of));
      }
      if (rule == rules.end()) {
        if (!owner_.state_->zero_replies) return {};
        return {FakeSend{owner_.ZeroFrame(request.module, request.action)}};
      }
      Rule& r = *rule->second;
      if (r.responder) {
        // The responder is copied and called after the lock is released, so it can call the
        // server's locked getters without deadlock.
        responder = r.responder;
      } else {
        // Counted per connection, so a new link starts again at answers[0]. With {A, B} and
        // repeat_last, one link gets A, B, B and so on.
        size_t n = r.served[request.connection]++;
        if (n < r.answers.size()) return r.answers[n];
        if (r.repeat_last && !r.answers.empty()) return r.answers.back();
        return {};
      }
    }
    try {
      return responder(request);
    } catch (const std::exception& e) {
      // AnswerTo runs before Record, so this error ends up in the recorded request.
      request.error = std::string("the responder failed: ") + e.what();
      return {};
    }
  }

  // Sends what a link has queued, in order; a step with a pause waits on a timer first.
  void Pump(int id) {
    while (true) {
      auto it = links_.find(id);
      if (it == links_.end()) return;
      Link& link = it->second;
      if (link.waiting || link.out.empty()) return;
      // While waiting, no later step is sent. The pause is zeroed through exchange, so the step is
      // not delayed a second time when the timer calls Pump again.
      if (link.out.front().pause_ms > 0) {
        link.waiting = true;
        int pause = std::exchange(link.out.front().pause_ms, 0);
        QTimer::singleShot(pause, link.socket, [this, id] {
          auto again = links_.find(id);
          if (again == links_.end()) return;
          again->second.waiting = false;
          Pump(id);
        });
        return;
      }
      Step step = std::move(link.out.front());
      link.out.pop_front();
      if (step.close) {
        // Steps queued after a close are dropped.
        link.out.clear();
        link.closing = true;
        // Goes out after the bytes already written; Drop follows on the disconnect.
        link.socket->disconnectFromHost();
        return;
      }
      link.socket->write(step.bytes.data(), static_cast<qint64>(step.bytes.size()));
      link.socket->flush();
    }
  }

  void Drop(int id) {
    auto it = links_.find(id);
    if (it == links_.end()) return;
    // The entry is erased before deleteLater, so a late timer or readyRead finds no link and
    // returns.
    QTcpSocket* s = it->second.socket;
    links_.erase(it);
    QObject::disconnect(s, nullptr, nullptr, nullptr);
    s->deleteLater();
    std::lock_guard lock(owner_.state_->mutex);
    owner_.state_->links[id - 1].open = false;
  }

  FakeGameServer& owner_;
  QTcpServer game_;
  QTcpServer policy_;
  std::map<int, Link> links_;
  std::vector<QTcpSocket*> policy_links_;
};

// ---- The test's side

FakeGameServer::FakeGameServer() : state_(std::make_unique<State>()) {
  // Read once here: json-c values are not shared across threads.
  if (g_schema.IsObject()) {
    // Each module entry's "Object" rows become Actions in schema order; a row without numbers
    // keeps module and action 0.
    json_object_object_foreach(g_schema.get(), module, entry) {
      json_object* rows = nullptr;
      if (!json_object_object_get_ex(entry, "Object", &rows) ||
          !json_object_is_type(rows, json_type_object))
        continue;
      json_object_object_foreach(rows, name, row) {
        Action a;
        a.module = module;
        a.name = name;
        json_object* v = nullptr;
        if (json_object_object_get_ex(row, "module", &v)) a.module_number = JsonToInt32(v);
        if (json_object_object_get_ex(row, "action", &v)) a.action_number = JsonToInt32(v);
        if (json_object_object_get_ex(row, "variant_of", &v)) a.variant_of = JsonToText(v);
        if (json_object_object_get_ex(row, "request", &v)) a.request = CompileTypes(v);
        if (json_object_object_get_ex(row, "response", &v)) a.response = CompileTypes(v);
        actions_.push_back(std::move(a));
      }
    }
  }
  // Refuse throws, so the server cannot be built before the tables are loaded.
  if (actions_.empty()) Refuse("the fake game server needs the protocol tables loaded");

  thread_ = std::make_unique<QThread>();
  thread_->setObjectName(QStringLiteral("fake game server"));
  thread_->start();
  // context_ lives on the server thread and is the target of RunOnServer's blocking calls.
  context_ = new QObject;
  context_->moveToThread(thread_.get());
  // Engine is built on the server thread, so its servers and sockets belong to that thread.
  RunOnServer([this] {
    engine_ = std::make_unique<Engine>(*this);
    game_port_ = engine_->GamePort();
    policy_port_ = engine_->PolicyPort();
  });
  // A port of 0 means a listen failed; Stop joins the thread before the throw.
  if (game_port_ == 0 || policy_port_ == 0) {
    Stop();
    throw std::runtime_error("the fake game server cannot listen on loopback");
  }
}

FakeGameServer::~FakeGameServer() { Stop(); }

void FakeGameServer::Stop() {
  // A null context_ makes a second Stop, such as the destructor's, do nothing.
  if (!context_) return;
  // Engine is destroyed on its own thread before that thread's loop quits.
  RunOnServer([this] { engine_.reset(); });
  thread_->quit();
  thread_->wait();
  delete context_;
  context_ = nullptr;
}

// On the server thread, fn runs directly, because a blocking queued call to the caller's own
// thread would deadlock. Capturing fn by reference holds up because the caller blocks until it
// returns.
void FakeGameServer::RunOnServer(const std::function<void()>& fn) const {
  if (QThread::currentThread() == thread_.get())
    fn();
  else
    QMetaObject::invokeMethod(context_, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

// Returns the first row, in schema order, that matches both names.
const Action* FakeGameServer::FindAction(std::string_view module, std::string_view action) const {
  for (const Action& a : actions_)
    if (a.module == module && a.name == action) return &a;
  return nullptr;
}

const Action& FakeGameServer::ActionOrThrow(std::string_view module,
                                            std::string_view action) const {
  const Action* a = FindAction(module, action);
  if (!a) Refuse("the schema has no action " + RuleKey(module, action));
  return *a;
}

// The payload is the module byte, the action byte and the response fields. A module or action
// number above 255 keeps only its low byte. When compress is set, the length prefix counts the
// compressed bytes.
Bytes FakeGameServer::EncodeUtf8Values(const Action& action, const Json& values,
                                       bool compress) const {
  Bytes payload;
  PutBig(payload, static_cast<uint64_t>(action.module_number), 1);
  PutBig(payload, static_cast<uint64_t>(action.action_number), 1);
  EncodeList(payload, values.get(), action.response, RuleKey(action.module, action.name));
  return FrameOfPayload(compress ? Deflate(payload) : payload);
}

Bytes FakeGameServer::Frame(std::string_view module, std::string_view action,
                            std::string_view values, bool compress) const {
  const Action& a = ActionOrThrow(module, action);
  // Read as UTF-8, so that a GBK byte equal to a quote or backslash cannot change the list.
  Json parsed = ParseJson(TextToUtf8(values));
  if (!parsed.IsArray())
    Refuse(RuleKey(module, action) + ": values are not a JSON array: " + std::string(values));
  return EncodeUtf8Values(a, parsed, compress);
}

Bytes FakeGameServer::Frame(std::string_view module, std::string_view action, const Json& values,
                            bool compress) const {
  const Action& a = ActionOrThrow(module, action);
  // Every text in the tree is converted to UTF-8 first, since EncodeList writes texts as they
  // stand.
  return EncodeUtf8Values(a, MapJsonTexts(values.get(), TextToUtf8), compress);
}

// Zero frames are never compressed.
Bytes FakeGameServer::ZeroFrame(std::string_view module, std::string_view action) const {
  const Action& a = ActionOrThrow(module, action);
  Bytes payload;
  PutBig(payload, static_cast<uint64_t>(a.module_number), 1);
  PutBig(payload, static_cast<uint64_t>(a.action_number), 1);
  EncodeZeros(payload, a.response);
  return FrameOfPayload(payload);
}

// The prefix is the payload size in 4 bytes; a 2-byte payload gives 00 00 00 02.
Bytes FakeGameServer::FrameOfPayload(std::string_view payload) {
  Bytes out;
  PutBig(out, payload.size(), 4);
  out.append(payload);
  return out;
}

FakeRequest FakeGameServer::Decode(std::string_view frame) const {
  FakeRequest r;
  r.frame = Bytes(frame);
  // 6 bytes is the length prefix plus the module and action bytes; a frame with an empty body is
  // still valid.
  if (frame.size() < 6) {
    r.error = "a request frame has at least 6 bytes";
    return r;
  }
  Reader head(frame);
  uint64_t length = head.Big(4);
  if (length != frame.size() - 4) {
    r.error = "length " + std::to_string(length) + " for " + std::to_string(frame.size() - 4) +
              " bytes";
    return r;
  }
  r.module_number = static_cast<unsigned char>(frame[4]);
  r.action_number = static_cast<unsigned char>(frame[5]);
  std::string_view body = frame.substr(6);
  // Rows that share numbers (a variant form of a request) are told apart by which one the
  // body fits exactly; failing that, the first row.
  const Action* chosen = nullptr;
  Decoded result;
  for (const Action& a : actions_) {
    if (a.module_number != r.module_number || a.action_number != r.action_number) continue;
    Decoded d = DecodeBody(body, a.request);
    if (!chosen || d.error.empty()) {
      chosen = &a;
      result = std::move(d);
    }
    // Stops at the first row whose body fits exactly. If none fits, the first matching row and its
    // error are kept.
    if (result.error.empty()) break;
  }
  if (!chosen) {
    r.error = "the schema has no action with these numbers";
    return r;
  }
  r.module = chosen->module;
  r.action = chosen->name;
  r.values = std::move(result.values);
  r.error = std::move(result.error);
  return r;
}

void FakeGameServer::SetRule(std::string_view module, std::string_view action,
                             std::shared_ptr<Rule> rule) {
  // Throws for an unknown action before anything is stored. A new Rule replaces any earlier one,
  // and its served counts start at zero.
  ActionOrThrow(module, action);
  std::lock_guard lock(state_->mutex);
  state_->rules[RuleKey(module, action)] = std::move(rule);
}

void FakeGameServer::Answer(std::string_view module, std::string_view action,
                            std::vector<FakeAnswer> answers, bool repeat_last) {
  auto rule = std::make_shared<Rule>();
  rule->answers = std::move(answers);
  rule->repeat_last = repeat_last;
  SetRule(module, action, std::move(rule));
}

void FakeGameServer::Reply(std::string_view module, std::string_view action,
                           std::string_view values) {
  // The frame is built here on the calling thread, so bad values throw now rather than when a
  // request arrives.
  Answer(module, action, {FakeAnswer{FakeSend{Frame(module, action, values)}}});
}

void FakeGameServer::ReplySequence(std::string_view module, std::string_view action,
                                   const std::vector<std::string>& values, bool repeat_last) {
  std::vector<FakeAnswer> answers;
  for (const std::string& v : values) answers.push_back({FakeSend{Frame(module, action, v)}});
  Answer(module, action, std::move(answers), repeat_last);
}

void FakeGameServer::AnswerWith(std::string_view module, std::string_view action,
                                FakeResponder responder) {
  auto rule = std::make_shared<Rule>();
  rule->responder = std::move(responder);
  SetRule(module, action, std::move(rule));
}

// A rule with no answers and no repeat, so matching requests are recorded but never answered, and
// zero replies no longer apply to them.
void FakeGameServer::Silence(std::string_view module, std::string_view action) {
  Answer(module, action, {}, false);
}

// Zero replies answer only actions that have no rule of their own or through variant_of.
void FakeGameServer::SetZeroReplies(bool on) {
  std::lock_guard lock(state_->mutex);
  state_->zero_replies = on;
}

void FakeGameServer::SetPolicySilent(bool silent) {
  std::lock_guard lock(state_->mutex);
  state_->policy_silent = silent;
}

void FakeGameServer::SetPolicyClosesAfterAnswer(bool closes) {
  std::lock_guard lock(state_->mutex);
  state_->policy_closes = closes;
}

void FakeGameServer::SetOpeningSilent(bool silent) {
  std::lock_guard lock(state_->mutex);
  state_->opening_silent = silent;
}

void FakeGameServer::Push(FakeSend send, int connection) {
  RunOnServer([&] {
    // Connection 0 means every link still in Engine, closing ones included.
    std::vector<int> ids = connection ? std::vector<int>{connection} : engine_->OpenLinks();
    for (int id : ids) engine_->Enqueue(id, send);
  });
}

void FakeGameServer::Close(int connection) { Push(FakeSend{Bytes(), 1, 0, true}, connection); }

std::vector<FakeRequest> FakeGameServer::Requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<std::string> FakeGameServer::ActionsAndValues() const {
  std::vector<std::string> out;
  for (const FakeRequest& r : Requests()) out.push_back(r.action + " " + r.values);
  return out;
}

size_t FakeGameServer::RequestCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests.size();
}

int FakeGameServer::CountOf(std::string_view module, std::string_view action) const {
  std::lock_guard lock(state_->mutex);
  int n = 0;
  for (const FakeRequest& r : state_->requests) n += r.module == module && r.action == action;
  return n;
}

void FakeGameServer::ClearRequests() {
  std::lock_guard lock(state_->mutex);
  state_->requests.clear();
}

// Counts every game connection accepted so far, closed ones included.
int FakeGameServer::ConnectionCount() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->links.size());
}

int FakeGameServer::OpenConnectionCount() const {
  std::lock_guard lock(state_->mutex);
  int n = 0;
  for (const State::Link& l : state_->links) n += l.open;
  return n;
}

// Also empty when the client skipped the opening or its blank line has not arrived yet.
std::string FakeGameServer::OpeningLine(int connection) const {
  std::lock_guard lock(state_->mutex);
  if (connection < 1 || connection > static_cast<int>(state_->links.size())) return std::string();
  return state_->links[connection - 1].opening;
}

int FakeGameServer::PolicyRequestCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->policy_requests;
}

int FakeGameServer::OpenPolicyConnectionCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->open_policy_links;
}

// Polls through WaitPumpingUntil until the recorded count reaches count or timeout_ms runs out.
bool FakeGameServer::WaitForRequests(size_t count, int timeout_ms) const {
  return WaitPumpingUntil([&] { return RequestCount() >= count; }, timeout_ms);
}

bool FakeGameServer::WaitForRequest(std::string_view module, std::string_view action, int count,
                                    int timeout_ms) const {
  return WaitPumpingUntil([&] { return CountOf(module, action) >= count; }, timeout_ms);
}

bool FakeGameServer::WaitForConnections(int count, int timeout_ms) const {
  return WaitPumpingUntil([&] { return ConnectionCount() >= count; }, timeout_ms);
}

// Builds an HTML page whose script adds "&name=value" pieces to a flashvars string, with the given
// port as the port value.
std::string QqGamePageText(int port) {
  const std::pair<const char*, std::string> params[] = {
      {"server_id", "7"},      {"ip", "127.0.0.1"},   {"port", std::to_string(port)},
      {"player_name", "bob"},  {"hash_code", "H4SH"}, {"time", "1700000000"},
      {"source", "qzone"},     {"regdate", "1"},      {"plat_form", "2"},
      {"is_yellow_vip", "0"},  {"yellow_vip_level", "0"}, {"qq_level", "1"},
      {"regplatform", "3"}};
  std::string page = "<html><script>\r\nvar flashvars = \"\"\r\n";
  for (const auto& [name, value] : params) page += "  + \"&" + std::string(name) + "=" + value + "\"\r\n";
  return page + "</script></html>";
}
