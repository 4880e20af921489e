#include <gtest/gtest.h>

#include "platform/text_codec.h"
#include "tests/support/test_support.h"

TEST(TextCodec, LiteralsAreGbk) {
  // The build turns narrow literals into GBK; the codec must agree byte for byte.
  EXPECT_EQ(ToHex("正常运行"), "D5 FD B3 A3 D4 CB D0 D0");
  EXPECT_EQ(Gbk(u8"正常运行"), "正常运行");
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::string gbk;
};

TEST(TextCodec, Utf8ToTextTable) {
  const Utf8Case cases[] = {
      {"empty", "", ""},
      {"ascii", "abc 123", "abc 123"},
      {"chinese", "\xE4\xB8\xAD", "\xD6\xD0"},
      {"missing in gbk becomes ?", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"invalid lead byte", "a\xFF" "b", "a?b"},
      {"truncated sequence keeps the rest", "\xE4\xB8" "xy", "??xy"},
      {"overlong form", "\xC0\xAF", "??"},
      {"a zero byte ends the text", std::string("a\0b", 3), "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(Utf8ToText(c.utf8)), ToHex(c.gbk)) << c.name;
}

TEST(TextCodec, TextToUtf8Table) {
  const Utf8Case cases[] = {
      {"empty", "", ""},
      {"chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
      {"lone lead byte at the end", "a?", "a\x81"},
      {"invalid pair keeps the rest", "? b", "\x81\x20" "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(TextToUtf8(c.gbk)), ToHex(c.utf8)) << c.name;
}

TEST(TextCodec, WideAndQString) {
  EXPECT_EQ(WideToText(u"中a"), "\xD6\xD0" "a");
  EXPECT_EQ(WideToText(u"\U0001F600"), "?");
  EXPECT_EQ(TextToWide("\xD6\xD0"), u"中");
  EXPECT_EQ(QStringToText(TextToQString("正常运行")), "正常运行");
  EXPECT_EQ(TextToQString("日志框"), QStringLiteral(u"日志框"));
}

TEST(TextCodec, IsGbkTextTable) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"abc['x']", true},
      {"\xD6\xD0\xCE\xC4", true},
      {"\x90\x5C", true},  // a trail byte equal to "\"
      {"a\x81", false},    // a lead byte at the end
      {"\x81\x20", false},
      {"\x81'", false},
      {"\x80", false},
      {"\xFF", false},
      {"\xD6\x7F", false},
  };
  for (const auto& [text, gbk] : cases) EXPECT_EQ(IsGbkText(text), gbk) << ToHex(text);
}
