/*
 * Converts hex text to bytes and back, turns UTF-8 literals into the program's own text encoding,
 * counts overlapping occurrences of a substring, and serves events until no fiber is alive.
 * FromHex and ToHex use the same spaced, upper-case form, so ToHex(FromHex("0a ff")) gives "0A
 * FF".
 */
#include "tests/support/test_support.h"

#include "platform/fiber.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"

#include <cctype>

std::string FromHex(std::string_view hex) {
  std::string out;
  // Holds the first digit of the pair being read, or -1 when none is pending; a lone trailing
  // digit is dropped.
  int high = -1;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    // toupper lets lower-case digits count too: 'f' becomes 'F' - 'A' + 10 = 15.
    int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

std::string ToHex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string Gbk(std::u8string_view utf8) {
  return Utf8ToText(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  // Searching again from at + 1 counts overlaps: "aa" in "aaa" is found at 0 and 1, giving 2.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool WaitForFibers(int timeout_ms) {
  return WaitPumpingUntil([] { return LiveFiberCount() == 0; }, timeout_ms);
}
