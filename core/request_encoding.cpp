/*
 * Checks request values against the schema's field types and writes them into a ByteStream, then
 * frames the body with its length and its module and action numbers. BuildRequest starts from
 * argument text: it rejects bytes that are no GBK character, parses the list as JSON and hands the
 * values to BuildRequestFromValues. That looks the action up and encodes through EncodeFields,
 * which recurses into groups and passes each scalar to EncodeScalar; any failure returns a reason
 * and no frame.
 */
#include "core/request_encoding.h"

#include <algorithm>
#include <cmath>

#include "core/protocol.h"
#include "platform/text_codec.h"

namespace {

// Both int and double count; a boolean or a numeric text does not.
bool IsNumber(const json_object* v) {
  json_type t = json_object_get_type(const_cast<json_object*>(v));
  return t == json_type_int || t == json_type_double;
}

// Only the kind of a value goes into a reason: values can be secrets (the login's hash code).
std::string Describe(const json_object* v) {
  switch (v ? json_object_get_type(const_cast<json_object*>(v)) : json_type_null) {
    case json_type_boolean:
      return "布尔值";
    case json_type_double:
      return "小数";
    case json_type_int:
      return "整数";
    case json_type_object:
      return "对象";
    case json_type_array:
      return "列表";
    case json_type_string:
      return "文本";
    case json_type_null:
      break;
  }
  return "空值";
}

// Stores the reason only when the caller asked for one, and always returns false so that callers
// can return its result directly.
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
      return Fail(why, type + "字段要布尔值，不是" + Describe(v));
    out.WriteBoolean(json_object_get_boolean(const_cast<json_object*>(v)) ? 1 : 0);
    return true;
  }
  if (type == "StringUtil") {
    if (!json_object_is_type(const_cast<json_object*>(v), json_type_string))
      return Fail(why, type + "字段要文本，不是" + Describe(v));
    if (!out.WriteUTF(JsonToText(v))) return Fail(why, "文本长于65535字节");
    return true;
  }
  // Every remaining type is numeric, and a value of the wrong kind is refused before any byte is
  // written for this field.
  if (!IsNumber(v)) return Fail(why, type + "字段要数字，不是" + Describe(v));
  if (type == "DoubleUtil") {
    out.WriteDouble(JsonToDouble(v));
  } else if (type == "FloatUtil") {
    out.WriteFloat(static_cast<float>(JsonToDouble(v)));
  } else if (type == "LongUtil") {
    int64_t n = JsonToInt64(v);
    // The high word goes first: for n = 4294967297 the unsigned shift gives 1, then n itself is
    // passed as the low unsigned int.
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
  // Every single quote becomes a double quote, one inside a text too, so 'a' parses as the JSON
  // string "a".
  std::replace(utf8.begin(), utf8.end(), '\'', '"');
  Json parsed = ParseJson(utf8);
  if (!parsed) return Json();
  return MapJsonTexts(parsed.get(), [](std::string_view s) { return Utf8ToText(s); });
}

bool EncodeFields(const Json& values, const Json& types, ByteStream& out, std::string* why) {
  if (!types.IsArray()) return Fail(why, "字段类型不是列表");
  if (!values.IsArray())
    return Fail(why, "参数不是列表，而是" + Describe(values.get()));
  // Example: types [IntUtil, StringUtil] with values [1] are refused before any byte is written.
  if (values.Size() != types.Size())
    return Fail(why, std::to_string(types.Size()) + "个字段却有" +
                         std::to_string(values.Size()) + "个参数");
  for (size_t i = 0; i < types.Size(); ++i) {
    Json type = types.At(i);
    Json value = values.At(i);
    // An array type is a repeated group: each entry is itself a value list, checked against the
    // group's types by recursion.
    if (type.IsArray()) {
      if (!value.IsArray())
        return Fail(why, "重复组要条目列表，不是" + Describe(value.get()));
      if (value.Size() > 0xFFFF) return Fail(why, "重复组的条目超过65535个");
      // The entry count goes out as a short ahead of the entries; the 0xFFFF check above keeps it
      // from wrapping.
      out.WriteShort(static_cast<int32_t>(value.Size()));
      for (size_t e = 0; e < value.Size(); ++e) {
        if (!EncodeFields(value.At(e), type, out, why)) return false;
      }
    } else if (json_object_is_type(type.get(), json_type_string)) {
      if (!EncodeScalar(JsonToText(type.get()), value.get(), out, why)) return false;
    } else {
      return Fail(why, "字段类型既非类型名也非组：" + type.ToString());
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
    result.error = "协议表中没有此请求：" + std::string(module_name) + " " +
                   std::string(action_name);
    return result;
  }
  ByteStream body;
  std::string why;
  // The body is encoded into its own stream first, so a refused request leaves the frame empty,
  // and the length can be taken from the finished body.
  if (!EncodeRequestBody(values, info.request, body, &why)) {
    result.error = std::string(action_name) + "：" + why;
    return result;
  }
  ByteStream frame;
  // The length counts the module and action bytes plus the body: a 10-byte body gives 12.
  frame.WriteInt(2 + body.GetLength());
  frame.WriteByte(info.module);
  frame.WriteByte(info.action);
  frame.WriteBytes(body.Buffer());
  result.frame = frame.GetBuffer();
  return result;
}

EncodedRequest BuildRequest(std::string_view module_name, std::string_view action_name,
                            std::string_view argument_text) {
  EncodedRequest refused;
  // Bytes that are no GBK character would go out as "?" in the value's place.
  if (!IsGbkText(argument_text)) {
    refused.error = std::string(action_name) + "：参数列表含有不是GBK字符的字节";
    return refused;
  }
  Json values = ParseArgumentText(argument_text);
  if (!values) {
    refused.error = std::string(action_name) + "：参数列表无法解析";
    return refused;
  }
  return BuildRequestFromValues(module_name, action_name, values);
}
