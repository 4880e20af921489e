#pragma once
// How reply handlers read a decoded reply: an array with one element per reply field in schema
// order, a number for every numeric field, a text for a StringUtil field, and an array of entry
// arrays for a repeated group.
//
// A handler first checks the reply's length and returns silently when it is too short. An
// element past the end of the reply or of an entry reads as zero: the number 0, the empty text,
// an empty group. An element that is there must be of the kind the handler expects; a read that
// fails (a text or group where a number is expected, and so on) makes the handler stop at that
// point: what it wrote before stays, and nothing after it is written, logged or requested.
// Sibling groups share one collecting array, so an entry of another group's shape can reach a
// handler that walks such a group.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/json.h"

class ReplyReader {
 public:
  // A reply or one entry of a group; a value that is not an array reads as empty.
  explicit ReplyReader(Json array) : array_(std::move(array)) {}

  size_t Size() const { return array_.Size(); }

  // Element i when it is a number (an integer, a double or a boolean); nullptr otherwise. Result
  // codes compare through ResultCodeEquals (core/protocol.h).
  const json_object* Number(size_t i) const;
  // Numbers as integers by the one rule (platform/json.h): the integer part, then the low 32
  // or 64 bits.
  std::optional<int32_t> Int(size_t i) const;
  std::optional<int64_t> Int64(size_t i) const;
  std::optional<std::string> Text(size_t i) const;
  // A group's entries, or one entry of a group.
  std::optional<ReplyReader> Group(size_t i) const;

  // The reads into a record's field: false, with out untouched, when the read fails.
  bool Read(size_t i, int32_t& out) const;
  bool Read(size_t i, int64_t& out) const;
  bool Read(size_t i, std::string& out) const;

  const Json& value() const { return array_; }

 private:
  json_object* Element(size_t i) const;

  Json array_;
};

// The compact JSON text of a reply or of one of its elements, as handlers log or search it:
// no spaces, integers in decimal, doubles with six decimals, texts in double quotes with
// '"', '\'', '/' and '\\' escaped by a backslash, \b \t \n \r, other control bytes as \u00xx;
// a GBK character is written whole and unchanged, so its second byte is never escaped.
std::string ReplyJsonText(const json_object* value);
