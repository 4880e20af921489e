#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gbk_text.h"
#include "tests/support/test_support.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// 癩 = B0 5D (second byte "]"), 癧 = B0 5B ("["), 皘 = B0 7C ("|"), 癆 = B0 41 ("A"),
// 癮 = B0 61 ("a").
TEST(GbkFind, NeverMatchesInsideACharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::string needle;
    size_t from;
    bool ignore_case;
    size_t expected;
  } cases[] = {
      {"plain", "ab]cd", "]", 0, false, 2},
      {"trail bracket skipped", Gbk(u8"癩x]"), "]", 0, false, 3},
      {"trail bar skipped", Gbk(u8"皘|"), "|", 0, false, 2},
      {"only trail bytes", Gbk(u8"癩癧皘"), "]", 0, false, npos},
      {"trail letter, exact", Gbk(u8"癆A"), "A", 0, false, 2},
      {"trail letter, folded", Gbk(u8"癮A"), "a", 0, true, 2},
      {"ascii folded", "xx&IP=1", "&ip=", 0, true, 2},
      {"ascii exact", "xx&IP=1", "&ip=", 0, false, npos},
      {"double-byte needle", Gbk(u8"a帐号b帐号"), Gbk(u8"帐号"), 2, false, 6},
      {"from inside a character", Gbk(u8"帐]"), "]", 1, false, 2},
      {"from past the end", "abc", "c", 9, false, npos},
      {"empty needle", "abc", "", 1, false, 1},
      {"needle longer than text", "ab", "abc", 0, false, npos},
      {"lone lead byte at the end", std::string("a\xB0"), "\xB0", 0, false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GbkFind(c.text, c.needle, c.from, c.ignore_case), c.expected) << c.name;
  }
}

// A start in the middle of a text finds the next character boundary without walking from the
// front; the boundaries must be those of a walk from the front, also inside long runs of bytes
// that could be lead or trail bytes.
TEST(GbkFind, StartInsideTheTextLandsOnTheBoundaryOfAWalkFromTheFront) {
  const std::string texts[] = {
      Gbk(u8"中文字符串"),                         // every byte in the lead range
      Gbk(u8"a中b癩c皘d") + "\xB0",                // trail bytes below the lead range, lone lead
      std::string("\x81\x81\x81\x40\x81\xFF\xFF\x81"),  // 0xFF as a trail and on its own
      std::string("x\x81\x81\x81"),
  };
  for (const std::string& text : texts) {
    std::vector<size_t> boundaries;
    for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i)) boundaries.push_back(i);
    boundaries.push_back(text.size());
    for (size_t from = 0; from <= text.size(); ++from) {
      const size_t expected = *std::lower_bound(boundaries.begin(), boundaries.end(), from);
      EXPECT_EQ(GbkFind(text, "", from), expected) << ToHex(text) << " from " << from;
    }
    EXPECT_EQ(GbkFind(text, "", text.size() + 1), npos);
  }
}

TEST(GbkSplit, KeepsEmptyPiecesAndWholeCharacters) {
  struct Case {
    std::string text;
    std::string separator;
    std::vector<std::string> pieces;
  } cases[] = {
      {"a,b,,c,", ",", {"a", "b", "", "c", ""}},
      {"", ",", {""}},
      {"x\r\ny\r\n", "\r\n", {"x", "y", ""}},
      {Gbk(u8"皘|癩"), "|", {Gbk(u8"皘"), Gbk(u8"癩")}},
      {"abc", "", {"abc"}},
      // A separator matches whole characters only.
      {Gbk(u8"癩]癩]"), Gbk(u8"]癩"), {Gbk(u8"癩"), "]"}},
      {std::string("\xB0]]"), "]]", {std::string("\xB0]]")}},
  };
  for (const Case& c : cases) EXPECT_EQ(GbkSplit(c.text, c.separator), c.pieces) << c.text;
}

TEST(TextToInt32, LeadingDecimalNumber) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"123", 123},     {"  -45x", -45},  {"+7", 7},     {"", 0},
      {"abc", 0},       {"-", 0},         {"12 34", 12}, {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},  {"2147483647", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt32(c.text), c.value) << c.text;
}

}  // namespace
