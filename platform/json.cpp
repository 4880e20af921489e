/*
 * Reads JSON text into counted json-c values and turns their numbers and texts into program
 * values. ParseJson first rewrites bare object keys into quoted ones, then passes the result to
 * json-c's strict tokener and refuses anything but white space after the value. At and Member hand
 * out new shared references, so a returned child stays valid after its parent's Json is gone.
 * Doubles become integers only through DoubleToInt64, and json-c integers above INT64_MAX are read
 * through the unsigned getter.
 */
#include "platform/json.h"

#include <cctype>
#include <cmath>

// Out of range, or not an array, gives an empty Json rather than an error; Share adds a reference
// because json_object_array_get_idx returns a borrowed pointer.
Json Json::At(size_t i) const {
  if (!IsArray() || i >= json_object_array_length(o_)) return Json();
  return Share(json_object_array_get_idx(o_, i));
}

Json Json::Member(std::string_view key) const {
  json_object* v = nullptr;
  // The key is copied into a std::string because json-c needs a zero-terminated name.
  if (!IsObject() || !json_object_object_get_ex(o_, std::string(key).c_str(), &v)) return Json();
  return Share(v);
}

std::string Json::ToString() const {
  // An empty Json prints as the literal null, the same text ParseJson reads back as an empty Json.
  if (!o_) return "null";
  return json_object_to_json_string_ext(o_, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
}

namespace {

bool IsBareKeyStart(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '-';
}
bool IsBareKeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// Quotes bare object keys as the game client's tables write them: after '{' or ',' inside an
// object, a run of digits (optionally signed) or an identifier followed by ':' becomes a quoted
// key. Strings are skipped whole.
std::string QuoteNumericKeys(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  // Open brackets are recorded so that a ',' starts a key position only when the innermost bracket
  // is '{': in [1,2] the comma leaves expect_key false.
  std::string stack;  // '{' or '['
  bool expect_key = false;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += (text[j] == '\\') ? 2 : 1;
      j = std::min(j + 1, text.size());
      out.append(text.substr(i, j - i));
      i = j;
      expect_key = false;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      out.push_back(c);
      ++i;
      continue;
    }
    // For {0:"a"}, '{' sets expect_key, '0' starts a digit run, the next non-blank is ':', so the
    // output is {"0":"a"}. A run not followed by ':' falls through and is copied unchanged.
    if (expect_key && IsBareKeyStart(c)) {
      size_t j = i + 1;
      // A key starting with '-' or a digit takes only digits after it, so -12 is one key; a key
      // starting with a letter, '_' or '$' takes identifier characters.
      const bool number = c == '-' || std::isdigit(static_cast<unsigned char>(c));
      while (j < text.size() && (number ? std::isdigit(static_cast<unsigned char>(text[j]))
                                        : IsBareKeyChar(text[j])))
        ++j;
      size_t k = j;
      while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
      if (k < text.size() && text[k] == ':') {
        out.push_back('"');
        out.append(text.substr(i, j - i));
        out.push_back('"');
        i = j;
        expect_key = false;
        continue;
      }
    }
    // White space was handled above without touching expect_key, so only a non-blank character
    // ends the key position.
    expect_key = false;
    if (c == '{' || c == '[') stack.push_back(c);
    if ((c == '}' || c == ']') && !stack.empty()) stack.pop_back();
    if (c == '{' || (c == ',' && !stack.empty() && stack.back() == '{')) expect_key = true;
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace

Json ParseJson(std::string_view text) {
  std::string prepared = QuoteNumericKeys(text);
  json_tokener* tok = json_tokener_new_ex(JSON_TOKENER_DEFAULT_DEPTH);
  if (!tok) return Json();
  json_tokener_set_flags(tok, JSON_TOKENER_STRICT);
  json_object* obj =
      json_tokener_parse_ex(tok, prepared.data(), static_cast<int>(prepared.size()));
  bool ok = json_tokener_get_error(tok) == json_tokener_success;
  // Where parsing stopped; the loop below turns trailing text, such as a second value in {} {},
  // into a failure.
  size_t end = json_tokener_get_parse_end(tok);
  json_tokener_free(tok);
  if (!ok) {
    // obj may be null after a failed parse; json_object_put accepts null.
    json_object_put(obj);
    return Json();
  }
  for (size_t i = end; i < prepared.size(); ++i) {
    if (!std::isspace(static_cast<unsigned char>(prepared[i]))) {
      json_object_put(obj);
      return Json();
    }
  }
  // json-c represents a top-level null as no object; an empty Json is "no value" for us too.
  return Json::Adopt(obj);
}

int64_t DoubleToInt64(double d) {
  if (!std::isfinite(d)) return 0;
  double t = std::trunc(d);
  // Integers in [-2^63, 2^63) convert directly: 3.9 gives 3 and -3.9 gives -3.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (t >= -kTwo63 && t < kTwo63) return static_cast<int64_t>(t);
  // Beyond 64 bits: the low 64 bits of the integer. fmod is exact for integral values, and so
  // is the shift into 0..2^64 at these magnitudes.
  constexpr double kTwo64 = 18446744073709551616.0;
  // For t = 2^64 + 4096, m is 4096 and the result is 4096; a negative remainder is moved up by
  // 2^64 first.
  double m = std::fmod(t, kTwo64);
  if (m < 0) m += kTwo64;
  // Passing through uint64_t turns values in [2^63, 2^64) into their two's-complement bit pattern:
  // 2^63 becomes INT64_MIN.
  return static_cast<int64_t>(static_cast<uint64_t>(m));
}

int64_t JsonToInt64(const json_object* v) {
  if (!v) return 0;
  json_object* o = const_cast<json_object*>(v);
  switch (json_object_get_type(o)) {
    case json_type_int:
      // json-c keeps values above INT64_MAX as unsigned; both keep their low 64 bits.
      if (json_object_get_int64(o) == INT64_MAX)
        return static_cast<int64_t>(json_object_get_uint64(o));
      return json_object_get_int64(o);
    case json_type_double:
      return DoubleToInt64(json_object_get_double(o));
    case json_type_boolean:
      return json_object_get_boolean(o) ? 1 : 0;
    default:
      return 0;
  }
}

double JsonToDouble(const json_object* v) {
  if (!v) return 0;
  json_object* o = const_cast<json_object*>(v);
  switch (json_object_get_type(o)) {
    case json_type_int:
      if (json_object_get_int64(o) == INT64_MAX)
        return static_cast<double>(json_object_get_uint64(o));
      return static_cast<double>(json_object_get_int64(o));
    case json_type_double:
      return json_object_get_double(o);
    case json_type_boolean:
      return json_object_get_boolean(o) ? 1 : 0;
    default:
      return 0;
  }
}

std::string JsonToText(const json_object* v) {
  json_object* o = const_cast<json_object*>(v);
  // A null pointer or any non-string gives empty; the length getter keeps embedded zero bytes in
  // the text.
  if (!json_object_is_type(o, json_type_string)) return std::string();
  return std::string(json_object_get_string(o), json_object_get_string_len(o));
}

// An absolute tolerance, not a relative one: 1e9 and 1e9 + 1 count as different.
bool JsonNumbersEqual(double a, double b) { return std::fabs(a - b) <= 1e-7; }

// Builds fresh containers instead of editing v, so v and every Json sharing it stay unchanged.
Json MapJsonTexts(const json_object* v, std::string (*convert)(std::string_view)) {
  json_object* o = const_cast<json_object*>(v);
  switch (json_object_get_type(o)) {
    case json_type_string: {
      std::string s = convert(std::string_view(json_object_get_string(o),
                                               static_cast<size_t>(json_object_get_string_len(o))));
      return Json::Adopt(json_object_new_string_len(s.data(), static_cast<int>(s.size())));
    }
    case json_type_array: {
      Json out = Json::NewArray();
      for (size_t i = 0; i < json_object_array_length(o); ++i)
        json_object_array_add(out.get(),
                              MapJsonTexts(json_object_array_get_idx(o, i), convert).release());
      return out;
    }
    case json_type_object: {
      Json out = Json::NewObject();
      // Only values pass through convert; keys are copied as they are.
      json_object_object_foreach(o, key, value) {
        json_object_object_add(out.get(), key, MapJsonTexts(value, convert).release());
      }
      return out;
    }
    default:
      // Numbers, booleans and null are shared, not copied.
      return Json::Share(o);
  }
}
