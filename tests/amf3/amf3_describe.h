#pragma once
// Spells a value as tests/peer/amf3_peer.js does, so that values read or written by ours can be
// compared with what amf3-ts wrote or read: null, true, false, n:<shortest exponent form>,
// s:<JSON string of the UTF-8 text>, d:<epoch ms>, b:<hex>, [elements], {"key":value}.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "amf3/script_dictionary.h"
#include "core/byte_stream.h"
#include "platform/text_codec.h"

namespace amf3_test {

inline std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// As JavaScript's Number.prototype.toExponential() without digits: the shortest form that
// reads back as the same double.
inline std::string DescribeNumber(double x) {
  if (std::isnan(x)) return "n:NaN";
  if (std::isinf(x)) return x > 0 ? "n:Infinity" : "n:-Infinity";
  if (x == 0) return std::signbit(x) ? "n:-0e+0" : "n:0e+0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  size_t e = s.find('e');
  std::string digits = s.substr(e + 2);
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  return "n:" + s.substr(0, e + 2) + digits;
}

inline std::string LowerHex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// as_written: describe what our writer puts on the wire for the value (bytes travel as an
// array of integers, a dictionary holding "__ByteArray__" as a byte array) rather than the
// value itself.
inline std::string Describe(const Variant& v, bool as_written = false);

inline std::string DescribeDictionary(const DictionaryRef& object, bool as_written) {
  if (as_written) {
    if (const Variant* bytes = object->Find("__ByteArray__"))
      return "b:" + LowerHex(bytes->AsBytes());
  }
  std::string out = "{";
  bool first = true;
  for (const auto& e : object->Entries()) {
    if (!first) out += ',';
    first = false;
    out += JsonString(TextToUtf8(*e.key)) + ":" + Describe(e.value, as_written);
  }
  return out + "}";
}

inline std::string Describe(const Variant& v, bool as_written) {
  switch (v.Kind()) {
    case VariantKind::kOther:
    case VariantKind::kEmpty:
    case VariantKind::kError:
      return "null";
    case VariantKind::kBoolean:
      return v.AsBool() ? "true" : "false";
    case VariantKind::kNumber: {
      double x = v.NumberValue();
      // The writer sends a number within 1e-7 of an integer in 0..268435455 as that integer.
      if (as_written && x >= -1e-7 && x - 268435455.0 <= 1e-7 &&
          std::fabs(x - std::trunc(x)) <= 1e-7)
        x = std::trunc(x) + 0.0;
      return DescribeNumber(x);
    }
    case VariantKind::kText:
      return "s:" + JsonString(TextToUtf8(v.TextValue()));
    case VariantKind::kDate: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "d:%.0f", DateToEpochMilliseconds(v.NumberValue()));
      return buf;
    }
    case VariantKind::kObject:
      return DescribeDictionary(v.ObjectValue(), as_written);
    default:
      break;
  }
  if (v.IsBytes() && !as_written) return "b:" + LowerHex(v.AsBytes());
  std::string out = "[";
  for (size_t i = 0; i < v.ArraySize(); ++i) {
    if (i > 0) out += ',';
    out += Describe(v.Element(i), as_written);
  }
  return out + "]";
}

struct Vector {
  std::string name;
  std::string hex;
  std::string description;
};

// Lines "name<TAB>hex<TAB>description"; lines starting with # are comments.
inline std::vector<Vector> ParseVectors(const std::string& text) {
  std::vector<Vector> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find('\t');
    size_t b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    out.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return out;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string GoldenPath() {
  return std::string(VELMORA_SOURCE_DIR) + "/tests/amf3/golden/amf3_ts_vectors.txt";
}

}  // namespace amf3_test
