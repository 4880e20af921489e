#pragma once
// json-c values with shared ownership, our reader, and the one rule for turning numbers into
// integers.
#include <json-c/json.h>

#include <cstdint>
#include <string>
#include <string_view>

// A counted reference to a json-c value; copies share the value (json-c reference counting).
class Json {
 public:
  Json() = default;
  // Takes over a reference the caller owns.
  static Json Adopt(json_object* owned) { return Json(owned); }
  // Takes a new reference to a value owned elsewhere.
  static Json Share(json_object* borrowed) { return Json(json_object_get(borrowed)); }
  static Json NewArray() { return Json(json_object_new_array()); }
  static Json NewObject() { return Json(json_object_new_object()); }

  Json(const Json& other) : o_(json_object_get(other.o_)) {}
  Json(Json&& other) noexcept : o_(other.o_) { other.o_ = nullptr; }
  Json& operator=(Json other) noexcept {
    std::swap(o_, other.o_);
    return *this;
  }
  ~Json() { json_object_put(o_); }

  json_object* get() const { return o_; }
  explicit operator bool() const { return o_ != nullptr; }
  json_object* release() {
    json_object* o = o_;
    o_ = nullptr;
    return o;
  }

  bool IsArray() const { return json_object_is_type(o_, json_type_array); }
  bool IsObject() const { return json_object_is_type(o_, json_type_object); }
  size_t Size() const { return IsArray() ? json_object_array_length(o_) : 0; }
  // Element i of an array, or an empty value.
  Json At(size_t i) const;
  // Member of an object, or an empty value.
  Json Member(std::string_view key) const;
  // Compact text (plain ASCII escapes are left to json-c).
  std::string ToString() const;

 private:
  explicit Json(json_object* o) : o_(o) {}
  json_object* o_ = nullptr;
};

// Parses a JSON text. Also accepts object keys written bare, as decimal numbers or identifiers
// ({0:"a", ShenMiShangRen:[1]}), as our tables and the game client's write them; rejects
// anything but white space after the value. Empty on failure.
Json ParseJson(std::string_view text);

// Numbers from outside (replies, tables, argument lists) become integers by one rule: the
// integer part toward zero, then the low 64 bits; NaN, infinities and non-numbers give 0.
// Booleans give 0 or 1.
int64_t JsonToInt64(const json_object* v);
inline int32_t JsonToInt32(const json_object* v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(JsonToInt64(v))));
}
double JsonToDouble(const json_object* v);
// The text of a string value; empty for anything else.
std::string JsonToText(const json_object* v);
// Numbers are equal when they differ by at most 1e-7 (result codes, action numbers).
bool JsonNumbersEqual(double a, double b);
// A copy of v with every text passed through convert (GBK <-> UTF-8 at the edges).
Json MapJsonTexts(const json_object* v, std::string (*convert)(std::string_view));
// The defined double-to-integer rule on its own.
int64_t DoubleToInt64(double d);
