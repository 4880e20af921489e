/*
 * Checks how dictionary values become text: numbers with 13 significant digits, dates as their
 * parts with trailing zero parts left out, strings under four escape modes that reach nested
 * dictionaries and arrays, and a size limit past which the result is null.
 * ScriptDictionary::ToText and the free functions ValueToText, DateToText, EscapeText and
 * UnicodeEscapeText are compared with expected strings, and MakeDate supplies OLE dates from
 * calendar parts for the date cases.
 */
#include "amf3/dictionary_text.h"

#include <gtest/gtest.h>

#include "amf3/script_dictionary.h"

namespace {

// Builds an OLE date from calendar parts; if PartsToOleDate rejects them, the test fails and 0 is
// returned.
double MakeDate(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  double date = 0;
  EXPECT_TRUE(PartsToOleDate({y, mo, d, h, mi, s}, &date));
  return date;
}

}  // namespace

TEST(DictionaryText, ValuesOfEveryKind) {
  ScriptDictionary inner;
  inner.SetNumber("x", 1);
  ScriptDictionary d;
  // A dictionary never written to still prints as {}.
  EXPECT_EQ(d.ToText(), "{}");
  d.SetEmptyArray("none", 0);
  d.SetEmpty("empty");
  d.SetValue("error", Variant::Error(3));
  d.SetValue("other", Variant::Other());
  d.SetBool("yes", true);
  d.SetBool("no", false);
  d.SetBytes("bytes", "hi");
  d.SetDictionary("inner", inner);
  d.SetVariantArray("list", {inner.ToVariant(), Variant::NumberArray({1, 2}),
                             Variant::VariantArray({Variant::TextArray({"a"})})});
  // Empty, error and other values all print as null, bytes as the array of their byte values ("hi"
  // gives 104,105), and nested dictionaries and arrays print recursively in insertion order.
  EXPECT_EQ(d.ToText(),
            "{\"none\":[],\"empty\":null,\"error\":null,\"other\":null,\"yes\":true,"
            "\"no\":false,\"bytes\":[104,105],\"inner\":{\"x\":1},"
            "\"list\":[{\"x\":1},[1,2],[[\"a\"]]]}");
}

TEST(DictionaryText, NumbersAsPercent13g) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1, "1"},
      {0.5, "0.5"},
      {1.0 / 3.0, "0.3333333333333"},
      {-2.25, "-2.25"},
      {1234567890123.0, "1234567890123"},
      {12345678901234.0, "1.234567890123e+013"},
      {1e20, "1e+020"},
      {0.0001, "0.0001"},
      {0.00001, "1e-005"},
      {1e-300, "1e-300"},
  };
  // The last two arguments are the same mode and given flag that ToText takes; 1234567890123 has
  // 13 digits and stays plain, while 12345678901234 has 14 and switches to the exponent form, with
  // three exponent digits.
  for (const auto& c : cases) EXPECT_EQ(ValueToText(Variant::Number(c.value), 0, true), c.text);
}

TEST(DictionaryText, DatesLeaveOutTrailingZeroParts) {
  struct Case {
    double date;
    const char* text;
  };
  // The time is written up to its last nonzero part: 9:05:00 stops at the minute, while 0:00:07
  // keeps the zero hour and minute in front of the second.
  const Case cases[] = {
      {MakeDate(2024, 1, 2), "2024年1月2日"},
      {MakeDate(2024, 1, 2, 9, 5, 0), "2024年1月2日9时5分"},
      {MakeDate(2024, 1, 2, 0, 0, 7), "2024年1月2日0时0分7秒"},
      {MakeDate(2024, 11, 30, 3, 0, 0), "2024年11月30日3时"},
      {MakeDate(1899, 12, 29, 6, 0, 1), "1899年12月29日6时0分1秒"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateToText(c.date), c.text);
    // Never escaped, in any mode.
    for (int mode = 0; mode <= 3; ++mode)
      EXPECT_EQ(ValueToText(Variant::Date(c.date), mode, true), std::string("\"") + c.text + "\"");
  }
}

TEST(DictionaryText, EscapeModes) {
  ScriptDictionary d;
  d.SetText("k\"", "v\"");
  d.SetNumber("n", 2);
  d.SetBool("b", true);
  d.SetEmpty("e");
  d.SetDate("d", MakeDate(2024, 1, 2));
  const std::string rest = ",\"n\":2,\"b\":true,\"e\":null,\"d\":\"2024年1月2日\"}";
  struct Case {
    int32_t mode;
    bool given;
    std::string text;
  };
  const Case cases[] = {
      {0, true, "{\"k\"\":\"v\"\"" + rest},  // no valid JSON, as the mode says
      {1, true, "{\"k\\\"\":\"v\\\"\"" + rest},
      {2, true, "{\"k\"\":\"\\u0076\\u0022\"" + rest},
      {3, true,
       "{\"\\u006b\\u0022\":\"\\u0076\\u0022\",\"\\u006e\":2,\"\\u0062\":true,"
       "\"\\u0065\":null,\"\\u0064\":\"2024年1月2日\"}"},
      {4, true, "{\"k\"\":\"v\"\"" + rest},
      {-1, true, "{\"k\"\":\"v\"\"" + rest},
      {1, false, "{\"k\"\":\"v\"\"" + rest},
      {3, false, "{\"k\"\":\"v\"\"" + rest},
  };
  for (const auto& c : cases) EXPECT_EQ(d.ToText(c.mode, c.given), c.text) << c.mode << c.given;
  // The mode reaches nested dictionaries and arrays.
  ScriptDictionary outer;
  outer.SetDictionary("in", d);
  outer.SetArray2("list", {"/"});
  // The "/" inside the nested text array becomes \/ under mode 1, just as the dictionary nested
  // under "in" gets its quotes escaped.
  EXPECT_EQ(outer.ToText(1, true), "{\"in\":{\"k\\\"\":\"v\\\"\"" + rest + ",\"list\":[\"\\/\"]}");
}

TEST(DictionaryText, BackslashEscapes) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A byte from 0x81 up is taken as a lead byte, so the byte after it is copied unchanged even
  // when it is 0x5C or 0x2F; only a following lone "/" is escaped.
  const Case cases[] = {
      {"a\\b", "a\\\\b"},
      {"\"", "\\\""},
      {"/", "\\/"},
      {"\r\n", "\\r\\n"},
      {"\t\b\f", "\\t\\b\\f"},
      {"\x01 x", "\x01 x"},  // other control characters stay
      // The second byte of a double-byte character is never taken for \ or /.
      {"\x81\x5C", "\x81\x5C"},
      {"\x81\x2F/", "\x81\x2F\\/"},
      {"中文\\", "中文\\\\"},
      {"\x81", "\x81"},  // a lead byte at the very end
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeText(c.in), c.out) << c.in;
}

TEST(DictionaryText, UnicodeEscapes) {
  EXPECT_EQ(UnicodeEscapeText(""), "");
  EXPECT_EQ(UnicodeEscapeText("A\"\\"), "\\u0041\\u0022\\u005c");
  EXPECT_EQ(UnicodeEscapeText("中"), "\\u4e2d");
  EXPECT_EQ(UnicodeEscapeText("\x81\x5C"), "\\u4e57");
}

// The text form ends at 64 MiB of text: 11 MiB of letters are 66 MiB as "\u" escapes.
TEST(DictionaryText, StopsAtSixtyFourMebibytesWithItsEscapes) {
  const Variant letters = Variant::Text(std::string(11u << 20, 'a'));
  EXPECT_EQ(ValueToText(letters, 0, true).size(), (11u << 20) + 2);
  // Mode 2 escapes every letter into six bytes, so the result passes the limit and the whole value
  // reads null rather than a cut string.
  EXPECT_EQ(ValueToText(letters, 2, true), "null");
  ScriptDictionary d;
  d.SetValue("letters", letters);
  d.SetValue("after", Variant::Number(1));
  // The limit applies to a dictionary's whole text too: one oversized entry turns the entire
  // dictionary into null.
  EXPECT_EQ(d.ToText(3, true), "null");
}
