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
      {"beyond the BMP takes its four-byte form", "a\xF0\x9F\x98\x80" "b",
       "a\x94\x39\xFC\x36" "b"},
      {"surrogate half written as UTF-8", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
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
      // Bytes in the shape of a four-byte character that are none: each byte is read afresh.
      {"four-byte form cut short", "?0?", "\x81\x30\x81"},
      {"third byte no lead byte", "?0 0", "\x81\x30\x20\x30"},
      {"between the BMP and the planes", "?2?0", "\x84\x32\x81\x30"},
      {"beyond U+10FFFF", "?2?6", "\xE3\x32\x9A\x36"},
      {"last four-byte form", "?9?9", "\xFE\x39\xFE\x39"},
      // A file saved by Windows' GBK holds the euro sign as one byte.
      {"0x80 alone is the euro sign", "a\xE2\x82\xAC", "a\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(TextToUtf8(c.gbk)), ToHex(c.utf8)) << c.name;
}

TEST(TextCodec, WideAndQString) {
  EXPECT_EQ(WideToText(u"中a"), "\xD6\xD0" "a");
  EXPECT_EQ(WideToText(u"\U0001F600"), "\x94\x39\xFC\x36");
  // A surrogate without its partner is no character.
  EXPECT_EQ(WideToText(std::u16string(u"\xD83D" u"a")), "?a");
  EXPECT_EQ(WideToText(std::u16string(u"a\xDE00")), "a?");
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
      {"\x80", true},  // the euro sign of Windows' GBK
      {"\xFF", false},
      {"\xD6\x7F", false},
      {"a\x95\x32\x82\x36" "b", true},  // 𠀀
      {"\x81\x30\x81\x30", true},       // U+0080
      {"\x81\x30\x81", false},
      {"\x84\x32\x81\x30", false},  // between the BMP and the planes
      {"\xE3\x32\x9A\x36", false},  // beyond U+10FFFF
  };
  for (const auto& [text, gbk] : cases) EXPECT_EQ(IsGbkText(text), gbk) << ToHex(text);
}

// Texts with characters GBK lacks, in every direction. The bytes are those of
// `iconv -f UTF-8 -t GB18030`.
struct Gb18030Case {
  const char* name;
  std::u8string_view utf8;
  const char* gb18030_hex;
};

class Gb18030RoundTrip : public ::testing::TestWithParam<Gb18030Case> {};

TEST_P(Gb18030RoundTrip, EveryDirectionKeepsTheText) {
  const Gb18030Case& c = GetParam();
  const std::string utf8(c.utf8.begin(), c.utf8.end());
  const std::string text = FromHex(c.gb18030_hex);
  const QString qs = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  EXPECT_EQ(ToHex(Utf8ToText(utf8)), ToHex(text));
  EXPECT_EQ(ToHex(TextToUtf8(text)), ToHex(utf8));
  EXPECT_EQ(ToHex(QStringToText(qs)), ToHex(text));
  EXPECT_EQ(TextToQString(text), qs);
  EXPECT_EQ(TextToWide(text), qs.toStdU16String());
  EXPECT_TRUE(IsGbkText(text));
}

INSTANTIATE_TEST_SUITE_P(
    TextCodec, Gb18030RoundTrip,
    ::testing::Values(
        Gb18030Case{"RareName", u8"王䶮😀", "CD F5 FE 9F 94 39 FC 36"},
        Gb18030Case{"LatinPassword", u8"pässwörd€",
                    "70 81 30 8A 31 73 73 77 81 30 8B 32 72 64 A2 E3"},
        Gb18030Case{"TwoByteBeyondGbk", u8"䶮", "FE 9F"},
        Gb18030Case{"SupplementaryIdeograph", u8"𠀀", "95 32 82 36"},
        Gb18030Case{"Euro", u8"€", "A2 E3"},
        Gb18030Case{"MixedWithGbkAndAscii", u8"中a䶮b😀,𠀀文", "D6 D0 61 FE 9F 62 94 39 FC 36 2C 95 32 82 36 CE C4"},
        Gb18030Case{"FirstFourByte", u8"\u0080", "81 30 81 30"},
        Gb18030Case{"CjkExtensionA", u8"㐀", "81 39 EE 39"},
        Gb18030Case{"LastOfTheBmp", u8"\uFFFF", "84 31 A4 39"},
        Gb18030Case{"FirstBeyondTheBmp", u8"\U00010000", "90 30 81 30"},
        Gb18030Case{"LastCodePoint", u8"\U0010FFFF", "E3 32 9A 35"},
        Gb18030Case{"PrivateUseTwoByte", u8"\uE000", "AA A1"}),
    [](const ::testing::TestParamInfo<Gb18030Case>& info) { return info.param.name; });

// The 24 private-use code points that GBK's extra rows once stood for. GB18030-2022 moved the old
// two-byte codes of 18 of them to the standard characters and gave these four-byte codes (bytes
// as the standard lists them); the two-byte codes still read as the standard characters.
TEST(TextCodec, PrivateUseCharactersOfGbkKeepTheirCodes) {
  struct Case {
    char16_t cp;
    const char* gb18030_hex;
    const char* old_two_byte_hex;
    char16_t old_two_byte_reads;
  };
  const Case four_byte[] = {
      {0xE78D, "84 31 82 36", "A6 D9", 0xFE10}, {0xE78E, "84 31 82 38", "A6 DA", 0xFE12},
      {0xE78F, "84 31 82 37", "A6 DB", 0xFE11}, {0xE790, "84 31 82 39", "A6 DC", 0xFE13},
      {0xE791, "84 31 83 30", "A6 DD", 0xFE14}, {0xE792, "84 31 83 31", "A6 DE", 0xFE15},
      {0xE793, "84 31 83 32", "A6 DF", 0xFE16}, {0xE794, "84 31 83 33", "A6 EC", 0xFE17},
      {0xE795, "84 31 83 34", "A6 ED", 0xFE18}, {0xE796, "84 31 83 35", "A6 F3", 0xFE19},
      {0xE81E, "82 35 90 37", "FE 59", 0x9FB4}, {0xE826, "82 35 90 38", "FE 61", 0x9FB5},
      {0xE82B, "82 35 90 39", "FE 66", 0x9FB6}, {0xE82C, "82 35 91 30", "FE 67", 0x9FB7},
      {0xE832, "82 35 91 31", "FE 6D", 0x9FB8}, {0xE843, "82 35 91 32", "FE 7E", 0x9FB9},
      {0xE854, "82 35 91 33", "FE 90", 0x9FBA}, {0xE864, "82 35 91 34", "FE A0", 0x9FBB},
  };
  for (const Case& c : four_byte) {
    SCOPED_TRACE(c.gb18030_hex);
    const std::u16string wide(1, c.cp);
    const std::string bytes = FromHex(c.gb18030_hex);
    EXPECT_EQ(ToHex(WideToText(wide)), ToHex(bytes));
    EXPECT_EQ(TextToWide(bytes), wide);
    EXPECT_EQ(Utf8ToText(TextToUtf8(bytes)), bytes);
    EXPECT_TRUE(IsGbkText(bytes));
    EXPECT_EQ(TextToWide(FromHex(c.old_two_byte_hex)), std::u16string(1, c.old_two_byte_reads));
  }

  // The other six keep their two-byte codes in GB18030-2022 (FE51 and so on), and a converter
  // from before it reads those as the characters of plane 2: there such a code point has no
  // form of its own and becomes "?". Never does it come back as another character.
  const std::pair<char16_t, const char*> two_byte[] = {
      {0xE816, "FE 51"}, {0xE817, "FE 52"}, {0xE818, "FE 53"},
      {0xE831, "FE 6C"}, {0xE83B, "FE 76"}, {0xE855, "FE 91"},
  };
  for (const auto& [cp, hex] : two_byte) {
    const std::string text = WideToText(std::u16string(1, cp));
    if (text == "?") continue;
    EXPECT_EQ(ToHex(text), hex);
    EXPECT_EQ(TextToWide(text), std::u16string(1, cp));
  }
}
