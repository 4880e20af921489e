#include "platform/gbk_text.h"

#include <limits>

namespace {

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsFourByteSecond(unsigned char b) { return b >= 0x30 && b <= 0x39; }

// Every walk below steps through it byte by byte, so it stays inline and decides the common
// cases on the first two bytes.
inline size_t CharLength(std::string_view text, size_t i) {
  if (!IsLeadByte(static_cast<unsigned char>(text[i])) || i + 1 >= text.size()) return 1;
  if (!IsFourByteSecond(static_cast<unsigned char>(text[i + 1])) || i + 3 >= text.size())
    return 2;
  return IsLeadByte(static_cast<unsigned char>(text[i + 2])) &&
                 IsFourByteSecond(static_cast<unsigned char>(text[i + 3]))
             ? 4
             : 2;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether needle matches text at i, character by character, so that a match cannot end in the
// middle of a character of the text.
bool MatchesAt(std::string_view text, size_t i, std::string_view needle, bool ignore_case) {
  size_t j = 0;
  while (j < needle.size()) {
    size_t n = CharLength(needle, j);
    if (i + j >= text.size() || CharLength(text, i + j) != n) return false;
    if (n == 1) {
      char a = text[i + j];
      char b = needle[j];
      if (ignore_case ? FoldAscii(a) != FoldAscii(b) : a != b) return false;
    } else if (text.compare(i + j, n, needle.substr(j, n)) != 0) {
      return false;
    }
    j += n;
  }
  return true;
}

// A byte that is neither in the lead range nor a digit always ends a character (a digit may be
// the second byte of a four-byte one), so the walk to `at` starts after the last such byte
// before it. This spares a walk from the start of the text on every call.
size_t BoundaryAtOrAfter(std::string_view text, size_t at) {
  if (at >= text.size()) return at;
  size_t i = at;
  while (i > 0 && (IsLeadByte(static_cast<unsigned char>(text[i - 1])) ||
                   IsFourByteSecond(static_cast<unsigned char>(text[i - 1]))))
    --i;
  while (i < at) i += CharLength(text, i);
  return i;
}

}  // namespace

size_t GbkCharLength(std::string_view text, size_t i) { return CharLength(text, i); }

size_t GbkFind(std::string_view text, std::string_view needle, size_t from, bool ignore_case) {
  if (from > text.size()) return std::string_view::npos;
  size_t i = BoundaryAtOrAfter(text, from);
  if (needle.empty()) return i;
  for (; i < text.size(); i += CharLength(text, i)) {
    if (MatchesAt(text, i, needle, ignore_case)) return i;
  }
  return std::string_view::npos;
}

std::vector<std::string> GbkSplit(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  // One walk over the characters: a match ends on a character boundary, so the walk goes on
  // right after it.
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (MatchesAt(text, i, separator, false)) {
      pieces.emplace_back(text.substr(start, i - start));
      i += separator.size();
      start = i;
    } else {
      i += CharLength(text, i);
    }
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

int32_t TextToInt32(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}
