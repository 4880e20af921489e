#include "core/reply_decoding.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <utility>

#include "core/protocol.h"

namespace {

// Fields still allowed in the reply being decoded; at 0 the decoding stops, and the caller
// drops the reply.
struct FieldBudget {
  size_t left = kMaxReplyFields;
  bool exceeded = false;
  bool Take() {
    if (left == 0) exceeded = true;
    if (exceeded) return false;
    --left;
    return true;
  }
};

Json DecodeCompiled(ByteStream& stream, const FieldTypes& types, FieldBudget& budget) {
  Json result = Json::Adopt(json_object_new_array_ext(static_cast<int>(types.size())));
  Json collecting;  // shared by the sibling groups of this list
  for (const FieldType& type : types) {
    if (type.kind != FieldType::kSkip && type.kind != FieldType::kInvalid && !budget.Take()) break;
    json_object* value = nullptr;
    switch (type.kind) {
      case FieldType::kBoolean:
        value = json_object_new_boolean(stream.ReadBoolean());
        break;
      case FieldType::kByte:
        value = json_object_new_int(stream.ReadByte());
        break;
      case FieldType::kDouble:
        value = json_object_new_double(stream.ReadDouble());
        break;
      case FieldType::kLong: {
        double high = stream.ReadInt();
        double low = static_cast<double>(stream.ReadUnsignedInt());
        value = json_object_new_double(high * 4294967296.0 + low);
        break;
      }
      case FieldType::kFloat:
        value = json_object_new_double(stream.ReadFloat());
        break;
      case FieldType::kInt:
        value = json_object_new_int(stream.ReadInt());
        break;
      case FieldType::kShort:
        value = json_object_new_int(stream.ReadShort());
        break;
      case FieldType::kString: {
        std::string text = stream.ReadUTF();
        value = json_object_new_string_len(text.data(), static_cast<int>(text.size()));
        break;
      }
      case FieldType::kGroup: {
        int32_t n = stream.ReadUnsignedShort();
        if (n < 1) {
          collecting = Json::NewArray();
        } else {
          if (!collecting) collecting = Json::Adopt(json_object_new_array_ext(n));
          for (int32_t e = 0; e < n; ++e) {
            // Entries that would start past the end of the payload are not made up: a two-byte
            // count must not turn into 65535 entries of zeros.
            if (stream.BytesAvailable() == 0 && !type.group.empty()) break;
            if (!budget.Take()) break;
            json_object_array_add(collecting.get(),
                                  DecodeCompiled(stream, type.group, budget).release());
          }
        }
        value = Json(collecting).release();
        break;
      }
      case FieldType::kSkip:
      case FieldType::kInvalid:
        break;  // reads nothing and adds no element
    }
    if (value) json_object_array_add(result.get(), value);
  }
  return result;
}

}  // namespace

Json DecodeFieldList(ByteStream& stream, const Json& types) {
  FieldBudget budget;
  return DecodeCompiled(stream, CompileFieldTypes(types), budget);
}

Json DecodeFields(ByteStream& stream, const Json& types) { return DecodeFieldList(stream, types); }

Inflated InflateBody(std::string_view bytes) {
  Inflated result;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return result;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  // Inflate straight into the result, growing it up to the cap plus one byte so that a stream
  // larger than the cap is seen as such.
  size_t capacity = std::min(std::max<size_t>(bytes.size() * 8, 4096), kMaxInflatedBytes + 1);
  result.bytes.resize(capacity);
  size_t done = 0;
  int rc = Z_OK;
  while (true) {
    z.next_out = reinterpret_cast<Bytef*>(result.bytes.data() + done);
    z.avail_out = static_cast<uInt>(result.bytes.size() - done);
    rc = inflate(&z, Z_NO_FLUSH);
    done = result.bytes.size() - z.avail_out;
    if (rc != Z_OK || done > kMaxInflatedBytes) break;
    if (z.avail_out > 0) break;  // no progress possible: the stream is truncated
    if (result.bytes.size() > kMaxInflatedBytes) break;
    // Growing by doubling would leave every smaller buffer behind in the heap. Past the first
    // guess, room for the whole cap is taken at once; its pages count only once written.
    result.bytes.reserve(kMaxInflatedBytes + 1);
    result.bytes.resize(std::min(result.bytes.size() * 2, kMaxInflatedBytes + 1));
  }
  inflateEnd(&z);
  result.ok = rc == Z_STREAM_END && done <= kMaxInflatedBytes;
  if (result.ok)
    result.bytes.resize(done);
  else
    result.bytes.clear();
  return result;
}

DecodedMessage DecodeReplyStream(ByteStream& stream) {
  DecodedMessage message;
  message.reply = Json::NewArray();
  int32_t m = stream.ReadByte();
  int32_t a = stream.ReadByte();
  if (m == 0x78 && a == 0x9C) {
    Inflated inflated = InflateBody(stream.Buffer());
    if (!inflated.ok) {
      message.error = "压缩的回复无法解压（数据损坏，或解压后超过" +
                      std::to_string(kMaxInflatedBytes >> 20) + "MB）";
      return message;
    }
    stream.TakeBuffer(std::move(inflated.bytes));
    m = stream.ReadByte();
    a = stream.ReadByte();
  }
  ReplyRoute route = FindReplyRoute(m, a);
  if (!route.module || route.module->empty()) return message;
  message.module = *route.module;
  if (!route.action) return message;
  message.action = *route.action;
  FieldBudget budget;
  Json reply = DecodeCompiled(stream, *route.response, budget);
  if (budget.exceeded) {
    // Tiny compressed replies can unfold into millions of values; such a reply is no game's.
    message.error = message.module + "." + message.action + "的回复字段超过" +
                    std::to_string(kMaxReplyFields) + "个";
    return message;
  }
  message.reply = std::move(reply);
  return message;
}

DecodedMessage DecodeReply(std::string_view payload) {
  ByteStream stream;
  stream.SetBuffer(payload);
  return DecodeReplyStream(stream);
}
