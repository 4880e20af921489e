#include "core/escaped_text.h"

#include "core/http_client.h"
#include "platform/gbk_text.h"
#include "platform/text_codec.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of "%XX" at text[i], or -1 when no two hex digits follow the "%".
int PercentByteAt(std::string_view text, size_t i) {
  // A "%" with fewer than two characters after it, or with non-hex ones as in "%4" or "%zz", gives
  // -1 and is copied literally.
  if (text[i] != '%' || text.size() - i < 3) return -1;
  const int high = HexDigit(text[i + 1]);
  const int low = HexDigit(text[i + 2]);
  if (high < 0 || low < 0) return -1;
  return high * 16 + low;
}

// The code unit of four hexadecimal digits, or -1.
int HexUnit(std::string_view four) {
  int unit = 0;
  for (char c : four) {
    const int d = HexDigit(c);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

// With keep_zero false, "%00" is dropped: "a%41%00b" gives "aAb", while with it true a zero byte
// stays between A and b.
std::string PercentDecodeBytes(std::string_view text, bool keep_zero) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int byte = PercentByteAt(text, i);
    if (byte < 0) {
      bytes.push_back(text[i]);
      continue;
    }
    if (byte != 0 || keep_zero) bytes.push_back(static_cast<char>(byte));
    i += 2;
  }
  return bytes;
}

// "\uXXXX" escapes, one pass. Adjacent escapes are converted together, so that a surrogate
// pair stays one character.
std::string DecodeUnicodeEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::u16string run;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\\' && text.size() - i >= 6 && text[i + 1] == 'u') {
      const int unit = HexUnit(text.substr(i + 2, 4));
      if (unit >= 0) {
        if (unit != 0) run.push_back(static_cast<char16_t>(unit));
        i += 6;
        continue;
      }
    }
    if (!run.empty()) {
      out += WideToText(std::u16string_view(run));
      run.clear();
    }
    // Whole characters: a GBK trail byte equal to "\" starts no escape.
    const size_t n = GbkCharLength(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  if (!run.empty()) out += WideToText(std::u16string_view(run));
  return out;
}

}  // namespace

// All %XX bytes are gathered before the UTF-8 conversion, so a three-byte character split over
// three escapes decodes as one character.
std::string UrlDecode(std::string_view text) { return Utf8ToText(PercentDecodeBytes(text, true)); }

// The decoded bytes are taken as local text directly, with no conversion.
std::string PercentDecodeLocal(std::string_view text) { return PercentDecodeBytes(text, false); }

// Each four-digit group is one UTF-16 unit, so "00410042" gives "AB". Unit 0000 ends the text, a
// group with a non-hex digit is skipped, and a tail shorter than four characters is ignored.
std::string HexUnitsToText(std::string_view text) {
  std::u16string units;
  units.reserve(text.size() / 4);
  for (size_t i = 0; text.size() - i >= 4; i += 4) {
    const int unit = HexUnit(text.substr(i, 4));
    if (unit == 0) break;
    if (unit > 0) units.push_back(static_cast<char16_t>(unit));
  }
  return WideToText(std::u16string_view(units));
}

std::string DecodeEscapedText(std::string_view text, std::string_view mode) {
  if (mode == "UTF8") return UrlDecode(text);
  if (mode == "GBK") return PercentDecodeLocal(text);
  if (mode == "USC2") return DecodeUnicodeEscapes(text);
  return std::string(text);
}

std::string DecodeResponseBytes(std::string_view bytes, std::string_view charset) {
  if (charset == "UTF8") return Utf8ToText(bytes);
  // The body is first read as UTF-8, and its hex digits are then taken as units.
  if (charset == "UTF8-USC2") return HexUnitsToText(Utf8ToText(bytes));
  if (charset == "GBK-USC2") return HexUnitsToText(bytes);
  if (charset == "UNICODE") return WideToText(bytes);
  return std::string(bytes);
}
