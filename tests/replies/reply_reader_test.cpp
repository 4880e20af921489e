// How reply handlers read elements, and the JSON text they log.
#include "replies/reply_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/protocol.h"
#include "tests/support/test_support.h"

namespace {

// Records a failure with the text when parsing yields an empty Json, but still returns it, so the
// rest of the test runs and reports its own failures.
Json Parse(const std::string& text) {
  Json value = ParseJson(text);
  EXPECT_TRUE(value) << text;
  return value;
}

// Each accessor returns a value only for elements of its own kind; numbers convert among the
// integer reads, and a mismatch gives no value and leaves a Read target unchanged.
TEST(ReplyReader, ReadsOnlyElementsOfTheKindAsked) {
  // ByteUtil, LongUtil 2^32 + 5, StringUtil, a group, LongUtil -1, a boolean
  const ReplyReader r(Parse(R"([9, 4294967301.0, "t", [[1,2]], -1.0, true])"));
  ASSERT_EQ(r.Size(), 6u);
  EXPECT_EQ(r.Int(0), 9);
  // Int takes the low 32 bits of 4294967301 (2^32 + 5), giving 5, while Int64 keeps the whole
  // value.
  EXPECT_EQ(r.Int(1), 5);
  EXPECT_EQ(r.Int64(1), 4294967301);
  EXPECT_EQ(r.Int(4), -1);
  // The boolean true reads as the integer 1.
  EXPECT_EQ(r.Int(5), 1);
  EXPECT_EQ(r.Text(2), "t");
  ASSERT_TRUE(r.Group(3));
  EXPECT_EQ(r.Group(3)->Size(), 1u);
  // The group [[1,2]] holds one entry; element 1 of that entry is 2.
  EXPECT_EQ(r.Group(3)->Group(0)->Int(1), 2);

  // Wrong kind: no value, and a Read leaves its target alone.
  EXPECT_FALSE(r.Int(2));
  // A group is not a number, even though its own first element is.
  EXPECT_FALSE(r.Int(3));
  EXPECT_FALSE(r.Text(0));
  EXPECT_FALSE(r.Group(0));
  EXPECT_FALSE(r.Group(2));
  EXPECT_EQ(r.Number(2), nullptr);
  int32_t n = 77;
  int64_t wide = 77;
  std::string text = "kept";
  EXPECT_FALSE(r.Read(2, n));
  EXPECT_FALSE(r.Read(3, wide));
  // A number read as text is a mismatch too, so the string stays "kept".
  EXPECT_FALSE(r.Read(1, text));
  EXPECT_EQ(n, 77);
  EXPECT_EQ(wide, 77);
  EXPECT_EQ(text, "kept");
  EXPECT_TRUE(r.Read(0, n));
  EXPECT_EQ(n, 9);

  // A non-array value, like an empty Json, gives a reader with no elements.
  EXPECT_EQ(ReplyReader(Json::Adopt(json_object_new_int(5))).Size(), 0u);
  EXPECT_EQ(ReplyReader(Json()).Size(), 0u);
}

// Past the end, and on a reader with no array at all, every accessor gives a zero of its kind;
// Group gives an empty reader and Number a non-null zero.
TEST(ReplyReader, AnElementPastTheEndReadsAsZero) {
  LoadProtocolTables();
  const ReplyReader r(Parse(R"([[[1,"a"]]])"));
  const ReplyReader empty{Json()};
  for (const ReplyReader* reader : {&r, &empty}) {
    EXPECT_EQ(reader->Int(6), 0);
    EXPECT_EQ(reader->Int64(6), 0);
    EXPECT_EQ(reader->Text(6), "");
    ASSERT_TRUE(reader->Group(6));
    EXPECT_EQ(reader->Group(6)->Size(), 0u);
    ASSERT_NE(reader->Number(6), nullptr);
    EXPECT_EQ(JsonToInt32(reader->Number(6)), 0);
  }
  // Inside an entry too: the entry [1,"a"] has no third field.
  const ReplyReader entry = *r.Group(0)->Group(0);
  int32_t n = 77;
  std::string text = "kept";
  EXPECT_TRUE(entry.Read(2, n));
  EXPECT_TRUE(entry.Read(3, text));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(text, "");
  // A missing code is 0, so it equals only a code whose value is 0.
  EXPECT_FALSE(ResultCodeEquals(entry.Number(5), "Player.SUCCEED"));
}

TEST(ReplyReader, ResultCodesCompareAsNumbers) {
  LoadProtocolTables();
  // 9.00000005 still matches Player.SUCCEED, 9.001 does not, and the string "9" never matches, so
  // the comparison is numeric within a small margin and rejects non-numbers.
  const ReplyReader r(Parse(R"([9, 9.00000005, 9.001, 0, "9"])"));
  EXPECT_TRUE(ResultCodeEquals(r.Number(0), "Player.SUCCEED"));
  EXPECT_TRUE(ResultCodeEquals(r.Number(1), "Player.SUCCEED"));
  EXPECT_FALSE(ResultCodeEquals(r.Number(2), "Player.SUCCEED"));
  EXPECT_FALSE(ResultCodeEquals(r.Number(4), "Player.SUCCEED"));
  // A code the table lacks equals nothing, not even 0.
  EXPECT_FALSE(ResultCodeEquals(r.Number(3), "Tower.FAILED"));
}

// Output is compact, doubles get six decimals, and GBK two-byte and four-byte characters are
// copied whole, so a second byte such as 0x5C is never escaped on its own.
TEST(ReplyJsonText, CompactWithGbkCharactersWhole) {
  struct Case {
    const char* name;
    Json value;
    std::string text;
  } cases[] = {
      {"numbers and groups", Parse("[1, -2, [[3], []], []]"), "[1,-2,[[3],[]],[]]"},
      {"doubles with six decimals", Parse("[4294967296.0, -2.5]"), "[4294967296.000000,-2.500000]"},
      {"escapes", Json::Adopt(json_object_new_string("a\"b'c/d\\e\b\t\n\r\x01\x1f")),
       R"("a\"b\'c\/d\\e\b\t\n\r\u0001\u001f")"},
      // 0x5C and 0x7C as second bytes stay unescaped
      {"GBK second bytes", Json::Adopt(json_object_new_string("\x95\x5c|\xd6\xd0\x81\x7c")),
       "\"\x95\x5c|\xd6\xd0\x81\x7c\""},
      {"four-byte character", Json::Adopt(json_object_new_string("\x81\x30\x81\x30/")),
       "\"\x81\x30\x81\x30\\/\""},
      {"lead byte at the end", Json::Adopt(json_object_new_string("a\x81")), "\"a\x81\""},
      {"0x80 and 0xFF", Json::Adopt(json_object_new_string("\x80\xff")), "\"\x80\xff\""},
      {"Chinese text", Json::Adopt(json_object_new_string(Gbk(u8"仙人").c_str())),
       "\"" + Gbk(u8"仙人") + "\""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplyJsonText(c.value.get()), c.text) << c.name;
}

}  // namespace
