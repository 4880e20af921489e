#include "core/reply_decoding.h"

#include <zlib.h>

#include "core/protocol.h"

namespace {

json_object* ReadScalar(ByteStream& stream, const std::string& type, bool* known) {
  *known = true;
  if (type == "BooleanUtil") return json_object_new_boolean(stream.ReadBoolean());
  if (type == "ByteUtil") return json_object_new_int(stream.ReadByte());
  if (type == "DoubleUtil") return json_object_new_double(stream.ReadDouble());
  if (type == "LongUtil") {
    double high = stream.ReadInt();
    double low = static_cast<double>(stream.ReadUnsignedInt());
    return json_object_new_double(high * 4294967296.0 + low);
  }
  if (type == "FloatUtil") return json_object_new_double(stream.ReadFloat());
  if (type == "IntUtil") return json_object_new_int(stream.ReadInt());
  if (type == "ShortUtil") return json_object_new_int(stream.ReadShort());
  if (type == "StringUtil") {
    std::string text = stream.ReadUTF();
    return json_object_new_string_len(text.data(), static_cast<int>(text.size()));
  }
  *known = false;  // "JSONUtil" and unknown names read nothing and add no element
  return nullptr;
}

}  // namespace

Json DecodeFieldList(ByteStream& stream, const Json& types) {
  Json result = Json::NewArray();
  Json collecting;  // shared by the sibling groups of this list
  for (size_t i = 0; i < types.Size(); ++i) {
    Json type = types.At(i);
    if (type.IsArray()) {
      int32_t n = stream.ReadUnsignedShort();
      if (n < 1) {
        collecting = Json::NewArray();
      } else {
        if (!collecting) collecting = Json::NewArray();
        for (int32_t e = 0; e < n; ++e) {
          // Entries that would start past the end of the payload are not made up: a two-byte
          // count must not turn into 65535 entries of zeros.
          if (stream.BytesAvailable() == 0 && type.Size() > 0) break;
          json_object_array_add(collecting.get(), DecodeFieldList(stream, type).release());
        }
      }
      json_object_array_add(result.get(), Json(collecting).release());
    } else {
      bool known = false;
      json_object* value = ReadScalar(stream, JsonToText(type.get()), &known);
      if (known) json_object_array_add(result.get(), value);
    }
  }
  return result;
}

Json DecodeFields(ByteStream& stream, const Json& types) { return DecodeFieldList(stream, types); }

Inflated InflateBody(std::string_view bytes) {
  Inflated result;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return result;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  char chunk[16384];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(chunk);
    z.avail_out = sizeof(chunk);
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    size_t produced = sizeof(chunk) - z.avail_out;
    if (result.bytes.size() + produced > kMaxInflatedBytes) {
      rc = Z_MEM_ERROR;
      break;
    }
    result.bytes.append(chunk, produced);
    if (rc == Z_OK && produced == 0 && z.avail_in == 0) break;  // truncated stream
  }
  inflateEnd(&z);
  result.ok = rc == Z_STREAM_END;
  if (!result.ok) result.bytes.clear();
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
      message.error = "a compressed reply does not inflate (corrupt, or larger than 16 MiB)";
      return message;
    }
    stream.SetBuffer(inflated.bytes, 0);
    m = stream.ReadByte();
    a = stream.ReadByte();
  }
  message.module = LookupModuleName(m);
  if (message.module.empty()) return message;
  ActionName action = LookupActionName(message.module, a);
  if (action.name.empty()) return message;
  message.action = action.name;
  message.reply = DecodeFields(stream, action.response);
  return message;
}

DecodedMessage DecodeReply(std::string_view payload) {
  ByteStream stream;
  stream.SetBuffer(payload);
  return DecodeReplyStream(stream);
}
