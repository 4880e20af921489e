#include "core/request_encoding.h"

#include <algorithm>
#include <cmath>

#include "core/protocol.h"
#include "platform/text_codec.h"

namespace {

bool IsNumber(const json_object* v) {
  json_type t = json_object_get_type(const_cast<json_object*>(v));
  return t == json_type_int || t == json_type_double;
}

// Only the kind of a value goes into a reason: values can be secrets (the login's hash code).
std::string Describe(const json_object* v) {
  return v ? json_type_to_name(json_object_get_type(const_cast<json_object*>(v))) : "null";
}

bool Fail(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

bool EncodeScalar(const std::string& type, const json_object* v, ByteStream& out,
                  std::string* why) {
  // "JSONUtil" and names the codec does not encode take their value and write nothing.
  static const char* const kEncoded[] = {"BooleanUtil", "ByteUtil",  "DoubleUtil",
                                         "LongUtil",    "FloatUtil", "IntUtil",
                                         "ShortUtil",   "StringUtil"};
  if (std::find(std::begin(kEncoded), std::end(kEncoded), type) == std::end(kEncoded)) return true;

  if (type == "BooleanUtil") {
    if (!json_object_is_type(const_cast<json_object*>(v), json_type_boolean))
      return Fail(why, type + " takes a boolean, not " + Describe(v));
    out.WriteBoolean(json_object_get_boolean(const_cast<json_object*>(v)) ? 1 : 0);
    return true;
  }
  if (type == "StringUtil") {
    if (!json_object_is_type(const_cast<json_object*>(v), json_type_string))
      return Fail(why, type + " takes a text, not " + Describe(v));
    if (!out.WriteUTF(JsonToText(v))) return Fail(why, "a text is longer than 65535 bytes");
    return true;
  }
  if (!IsNumber(v)) return Fail(why, type + " takes a number, not " + Describe(v));
  if (type == "DoubleUtil") {
    out.WriteDouble(JsonToDouble(v));
  } else if (type == "FloatUtil") {
    out.WriteFloat(static_cast<float>(JsonToDouble(v)));
  } else if (type == "LongUtil") {
    int64_t n = JsonToInt64(v);
    out.WriteUnsignedInt(static_cast<int64_t>(static_cast<uint64_t>(n) >> 32));
    out.WriteUnsignedInt(n);
  } else {
    int32_t n = JsonToInt32(v);
    if (type == "ByteUtil")
      out.WriteByte(n);
    else if (type == "ShortUtil")
      out.WriteShort(n);
    else
      out.WriteInt(n);
  }
  return true;
}

}  // namespace

Json ParseArgumentText(std::string_view argument_text) {
  std::string utf8 = TextToUtf8(argument_text);
  std::replace(utf8.begin(), utf8.end(), '\'', '"');
  Json parsed = ParseJson(utf8);
  if (!parsed) return Json();
  return MapJsonTexts(parsed.get(), [](std::string_view s) { return Utf8ToText(s); });
}

bool EncodeFields(const Json& values, const Json& types, ByteStream& out, std::string* why) {
  if (!types.IsArray()) return Fail(why, "field types are not a list");
  if (!values.IsArray())
    return Fail(why, "values are not a list but " + Describe(values.get()));
  if (values.Size() != types.Size())
    return Fail(why, std::to_string(values.Size()) + " values for " +
                         std::to_string(types.Size()) + " fields");
  for (size_t i = 0; i < types.Size(); ++i) {
    Json type = types.At(i);
    Json value = values.At(i);
    if (type.IsArray()) {
      if (!value.IsArray())
        return Fail(why, "a repeated group takes a list of entries, not " + Describe(value.get()));
      if (value.Size() > 0xFFFF) return Fail(why, "a group has more than 65535 entries");
      out.WriteShort(static_cast<int32_t>(value.Size()));
      for (size_t e = 0; e < value.Size(); ++e) {
        if (!EncodeFields(value.At(e), type, out, why)) return false;
      }
    } else if (json_object_is_type(type.get(), json_type_string)) {
      if (!EncodeScalar(JsonToText(type.get()), value.get(), out, why)) return false;
    } else {
      return Fail(why, "a field type is neither a name nor a group: " + type.ToString());
    }
  }
  return true;
}

bool EncodeRequestBody(const Json& values, const Json& types, ByteStream& out, std::string* why) {
  return EncodeFields(values, types, out, why);
}

EncodedRequest BuildRequestFromValues(std::string_view module_name, std::string_view action_name,
                                      const Json& values) {
  EncodedRequest result;
  ActionInfo info = LookupAction(module_name, action_name);
  if (!info.found) {
    result.error = "no such request in the protocol tables: " + std::string(module_name) + " " +
                   std::string(action_name);
    return result;
  }
  ByteStream body;
  std::string why;
  if (!EncodeRequestBody(values, info.request, body, &why)) {
    result.error = std::string(action_name) + ": " + why;
    return result;
  }
  ByteStream frame;
  frame.WriteInt(2 + body.GetLength());
  frame.WriteByte(info.module);
  frame.WriteByte(info.action);
  frame.WriteBytes(body.Buffer());
  result.frame = frame.GetBuffer();
  return result;
}

EncodedRequest BuildRequest(std::string_view module_name, std::string_view action_name,
                            std::string_view argument_text) {
  Json values = ParseArgumentText(argument_text);
  if (!values) {
    EncodedRequest result;
    result.error = std::string(action_name) + ": the argument list does not parse";
    return result;
  }
  return BuildRequestFromValues(module_name, action_name, values);
}
