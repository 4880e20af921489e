#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gbk_text.h"
#include "tests/support/test_support.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// Four-byte GB18030 characters are one character each: 😀 = 94 39 FC 36, 𠀀 = 95 32 82 36,
// ä = 81 30 8A 31. Their second and fourth bytes are digits, and the back half of one with the
// front half of the next reads as another character (82 36 81 30 is U+A403).
const std::string kGrin = "\x94\x39\xFC\x36";
const std::string kIdeograph = "\x95\x32\x82\x36";
const std::string kUmlaut = "\x81\x30\x8A\x31";
const std::string kAcross = "\x82\x36\x81\x30";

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
      Gbk(u8"中") + kGrin + "12" + kIdeograph + kUmlaut + "\x81\x30\x81",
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

TEST(GbkFind, FourByteCharactersAreWhole) {
  struct Case {
    const char* name;
    std::string text;
    std::string needle;
    size_t from;
    size_t expected;
  } cases[] = {
      {"digit inside skipped", kGrin + "9", "9", 0, 4},
      {"digits only inside", kGrin + kIdeograph, "6", 0, npos},
      {"needle across two characters", kIdeograph + kUmlaut, kAcross, 0, npos},
      {"needle across, then whole", kIdeograph + kUmlaut + kAcross, kAcross, 0, 8},
      {"four-byte needle", "a" + kGrin + "b" + kGrin, kGrin, 2, 6},
      {"from inside a four-byte character", kGrin + kGrin, kGrin, 2, 4},
      {"lead byte and digits that are no four-byte character", "\x81" "12", "2", 0, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(GbkFind(c.text, c.needle, c.from), c.expected) << c.name;
}

TEST(GbkFind, StartInsideAFourByteCharacterMovesPastIt) {
  struct Case {
    std::string text;
    std::vector<size_t> boundaries;
  } cases[] = {
      {"a" + kGrin + "b", {0, 1, 5, 6}},
      {kGrin + kIdeograph, {0, 4, 8}},
      {Gbk(u8"中") + kGrin + "7", {0, 2, 6, 7}},
      {std::string("\x81\x30\x81\x30\x81\x30\x81\x30"), {0, 4, 8}},
      {"x" + kUmlaut + "0", {0, 1, 5, 6}},
      // A lead byte before a lead byte pairs with it; the digit after them stands alone.
      {std::string("\x81\x81\x30\x81\x30"), {0, 2, 3, 5}},
  };
  for (const Case& c : cases) {
    for (size_t from = 0; from <= c.text.size(); ++from) {
      const size_t expected = *std::lower_bound(c.boundaries.begin(), c.boundaries.end(), from);
      EXPECT_EQ(GbkFind(c.text, "", from), expected) << ToHex(c.text) << " from " << from;
    }
  }
  EXPECT_EQ(GbkCharLength(kGrin, 0), 4u);
  EXPECT_EQ(GbkCharLength(kGrin, 2), 2u);  // the back half alone is a lead byte and one more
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
      {kGrin + "," + kIdeograph + ",", ",", {kGrin, kIdeograph, ""}},
      {kUmlaut + "0" + kUmlaut, "0", {kUmlaut, kUmlaut}},
      {kIdeograph + kUmlaut, kAcross, {kIdeograph + kUmlaut}},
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
