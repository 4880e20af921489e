#include "core/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

struct Case {
  std::string in;
  std::string out;
};

}  // namespace

TEST(UrlDecode, Table) {
  const Case cases[] = {
      {"http%3A%2F%2Fgs1.example%3A8080", "http://gs1.example:8080"},
      {"a%2eb%2Ec", "a.b.c"},
      {"a+b", "a+b"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz1", "%zz1"},
      {"%E5%BF%AB", Gbk(u8"快")},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
}

TEST(PercentDecodeLocal, Table) {
  const Case cases[] = {
      {"%D6%D0", Gbk(u8"中")},
      {"%d6%d0x", Gbk(u8"中") + "x"},
      {"a+b", "a+b"},
      // A "%" without two hexadecimal digits is copied.
      {"100%", "100%"},
      {"%4", "%4"},
      {"%", "%"},
      {"%g1%41", "%g1A"},
      {"%%41", "%A"},
      // "%00" gives no byte; the text goes on after it.
      {"a%00b", "ab"},
      {"%00", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentDecodeLocal(c.in), c.out) << c.in;
}

TEST(HexUnitsToText, Table) {
  const Case cases[] = {
      {"4e2d6587", Gbk(u8"中文")},
      {"4E2D6587", Gbk(u8"中文")},
      {"00410042", "AB"},
      // A last group under four digits gives nothing.
      {"4e2d65", Gbk(u8"中")},
      {"004", ""},
      // So does a group with a character that is no hexadecimal digit; the next one is read.
      {"4e2dzz876587", Gbk(u8"中文")},
      {"4e2d 6587", Gbk(u8"中")},  // " 658" is skipped, "7" is a short last group
      {"-0414e2d", Gbk(u8"中")},
      // The text ends at a zero unit.
      {"004100000042", "A"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HexUnitsToText(c.in), c.out) << c.in;
}

TEST(DecodeEscapedText, Table) {
  struct ModeCase {
    std::string text;
    std::string mode;
    std::string out;
  };
  const ModeCase cases[] = {
      {"%E4%B8%AD%e6%96%87", "UTF8", Gbk(u8"中文")},
      {"%D6%D0", "GBK", Gbk(u8"中")},
      {"%d6%d0", "GBK", Gbk(u8"中")},
      {"a\\u4e2d\\u6587b", "USC2", Gbk(u8"a中文b")},
      {"x=\\u4E2D;", "USC2", Gbk(u8"x=中;")},
      // One pass: a backslash and "u" that a decoding produced are left.
      {"\\u005cu0041", "USC2", "\\u0041"},
      {"\\u005c\\u0075\\u0034\\u0065\\u0032\\u0064", "USC2", "\\u4e2d"},
      // Without four hexadecimal digits the escape stays.
      {"\\u12", "USC2", "\\u12"},
      {"\\uzzzz\\u0041", "USC2", "\\uzzzzA"},
      {"\\", "USC2", "\\"},
      {"a\\u0000b", "USC2", "ab"},
      // A GBK character whose trail byte is "\" starts no escape.
      {"\x90\x5C" "u0041", "USC2", "\x90\x5C" "u0041"},
      {"%41", "other", "%41"},
      {"\\u0041", "", "\\u0041"},
  };
  for (const ModeCase& c : cases) {
    EXPECT_EQ(DecodeEscapedText(c.text, c.mode), c.out) << c.mode << " " << c.text;
  }
}

TEST(DecodeEscapedText, LongTextInOnePass) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    text += "\\u4e2d.";
    expected += Gbk(u8"中") + ".";
  }
  EXPECT_EQ(DecodeEscapedText(text, "USC2"), expected);
}

TEST(DecodeResponseBytes, CharsetTable) {
  struct CharsetCase {
    std::string bytes;
    std::string charset;
    std::string out;
  };
  const std::string utf8 = reinterpret_cast<const char*>(u8"中文");
  const std::string gbk = Gbk(u8"中文");
  const std::string utf16 = "\x2d\x4e\x87\x65";
  const CharsetCase cases[] = {
      {utf8, "UTF8", gbk},
      {gbk, "GBK", gbk},
      {"4e2d6587", "UTF8-USC2", gbk},
      {"4e2d6587", "GBK-USC2", gbk},
      {utf16, "UNICODE", gbk},
      {utf16 + "\x41", "UNICODE", gbk},  // an odd last byte is no unit
      {std::string("\x41\x00\x00\x00\x42\x00", 6), "UNICODE", "A"},
      {gbk, "UTF8", "????"},
      {utf8, "", utf8},
      {utf8, "latin1", utf8},
  };
  for (const CharsetCase& c : cases) {
    EXPECT_EQ(DecodeResponseBytes(c.bytes, c.charset), c.out) << c.charset << " " << ToHex(c.bytes);
  }
}
