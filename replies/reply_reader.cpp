/*
 * Reads typed fields out of a decoded reply array and writes json-c values back as compact JSON
 * text. Number underlies every numeric read: Int, Int64 and the integer Read overloads all go
 * through it, so a missing index reads as zero and a non-number fails. Text and Group follow the
 * same rule with their own empty values. Each Read copies into its target only when the typed read
 * succeeds. ReplyJsonText walks a value recursively through AppendValue, which hands every string
 * and every object key to AppendText for quoting.
 */
#include "replies/reply_reader.h"

#include <algorithm>
#include <cstdio>

namespace {

// Booleans count as numbers here. A null pointer, which Element returns past the end, does not.
bool IsNumber(const json_object* v) {
  json_type t = json_object_get_type(v);
  return v && (t == json_type_int || t == json_type_double || t == json_type_boolean);
}

void AppendText(std::string& out, const std::string& text) {
  out.push_back('"');
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // A byte from 0x81 to 0xFE with a byte after it starts a GBK character. The character is
    // copied as 2 bytes, or 4 when the next byte is 0x2A to 0x3F, cut short to what remains, so a
    // second byte equal to '\\' or '/' is never escaped. A lead byte at the very end falls through
    // to the switch and is copied unchanged.
    if (b >= 0x81 && b <= 0xFE && i + 1 < n) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      const size_t length = next >= 0x2A && next <= 0x3F ? 4 : 2;
      const size_t take = std::min(length, n - i);
      out.append(text, i, take);
      i += take - 1;
      continue;
    }
    switch (b) {
      case '"':
      case '\'':
      case '/':
      case '\\':
        out.push_back('\\');
        out.push_back(static_cast<char>(b));
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (b < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u00%02x", b);
          out += escaped;
        } else {
          out.push_back(static_cast<char>(b));
        }
    }
  }
  out.push_back('"');
}

void AppendValue(std::string& out, const json_object* v) {
  auto* value = const_cast<json_object*>(v);
  switch (json_object_get_type(value)) {
    case json_type_null:
      out += "null";
      break;
    case json_type_boolean:
      out += json_object_get_boolean(value) ? "true" : "false";
      break;
    case json_type_int:
      out += std::to_string(json_object_get_int64(value));
      break;
    case json_type_double: {
      // 400 bytes hold any double in %lf form: the largest has 309 integer digits, plus the point
      // and six decimals.
      char number[400];
      std::snprintf(number, sizeof(number), "%lf", json_object_get_double(value));
      out += number;
      break;
    }
    case json_type_string:
      AppendText(out, JsonToText(value));
      break;
    case json_type_array: {
      out.push_back('[');
      const size_t n = json_object_array_length(value);
      for (size_t i = 0; i < n; ++i) {
        if (i > 0) out.push_back(',');
        AppendValue(out, json_object_array_get_idx(value, i));
      }
      out.push_back(']');
      break;
    }
    case json_type_object: {
      out.push_back('{');
      bool first = true;
      json_object_object_foreach(value, key, member) {
        if (!first) out.push_back(',');
        first = false;
        AppendText(out, key);
        out.push_back(':');
        AppendValue(out, member);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

json_object* ReplyReader::Element(size_t i) const {
  return i < Size() ? json_object_array_get_idx(array_.get(), i) : nullptr;
}

const json_object* ReplyReader::Number(size_t i) const {
  if (i >= Size()) {
    // Never freed: handlers may hold it for the whole run.
    static json_object* const zero = json_object_new_int(0);
    return zero;
  }
  json_object* v = Element(i);
  return IsNumber(v) ? v : nullptr;
}

std::optional<int32_t> ReplyReader::Int(size_t i) const {
  const json_object* v = Number(i);
  if (!v) return std::nullopt;
  return JsonToInt32(v);
}

std::optional<int64_t> ReplyReader::Int64(size_t i) const {
  const json_object* v = Number(i);
  if (!v) return std::nullopt;
  return JsonToInt64(v);
}

std::optional<std::string> ReplyReader::Text(size_t i) const {
  // Past the end, a text reads as empty and a group as an empty reader, matching Number's zero. A
  // present element of another type fails.
  if (i >= Size()) return std::string();
  json_object* v = Element(i);
  if (!json_object_is_type(v, json_type_string)) return std::nullopt;
  return JsonToText(v);
}

std::optional<ReplyReader> ReplyReader::Group(size_t i) const {
  if (i >= Size()) return ReplyReader(Json());
  json_object* v = Element(i);
  if (!json_object_is_type(v, json_type_array)) return std::nullopt;
  return ReplyReader(Json::Share(v));
}

bool ReplyReader::Read(size_t i, int32_t& out) const {
  std::optional<int32_t> v = Int(i);
  if (v) out = *v;
  return v.has_value();
}

bool ReplyReader::Read(size_t i, int64_t& out) const {
  std::optional<int64_t> v = Int64(i);
  if (v) out = *v;
  return v.has_value();
}

bool ReplyReader::Read(size_t i, std::string& out) const {
  std::optional<std::string> v = Text(i);
  if (v) out = std::move(*v);
  return v.has_value();
}

std::string ReplyJsonText(const json_object* value) {
  std::string out;
  AppendValue(out, value);
  return out;
}
