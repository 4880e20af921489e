/*
 * Checks the JSON reader and its number helpers. ParseJson accepts bare words and bare numbers as
 * object keys and rejects other input that is not JSON. ToString prints the result as compact
 * standard JSON, with every key quoted. Integer reads follow one rule for every value kind. Copies
 * of a Json handle share one underlying value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/json.h"

// Each case is parsed and its truth compared with ok. Only input that parsed has its compact
// reprint compared, and bare keys come out quoted.
TEST(JsonReader, AcceptsAndRejects) {
  struct Case {
    const char* text;
    bool ok;
    const char* compact;
  };
  const Case cases[] = {
      {"{0:'a'}", false, ""},  // single quotes are not JSON
      {"{0:\"a\", 17:\"b\"}", true, "{\"0\":\"a\",\"17\":\"b\"}"},
      {"{ 3 : [1,{4:5}] }", true, "{\"3\":[1,{\"4\":5}]}"},
      {"{\"x:1\":2}", true, "{\"x:1\":2}"},  // a key text that looks like a number stays
      {"[1,2] ", true, "[1,2]"},
      {"[1,2] x", false, ""},  // trailing garbage
      {"[1,2][3]", false, ""},
      {"", false, ""},
      {"[1,", false, ""},
      {"[12:3]", false, ""},  // numbers followed by ':' outside an object are not keys
      {"{ShenMiShangRen:[7], _a$1 : 2}", true, "{\"ShenMiShangRen\":[7],\"_a$1\":2}"},
      {"{a:true, b:null}", true, "{\"a\":true,\"b\":null}"},
      {"[true, x]", false, ""},  // a bare word that is not a key is still an error
  };
  for (const auto& c : cases) {
    Json j = ParseJson(c.text);
    EXPECT_EQ(static_cast<bool>(j), c.ok) << c.text;
    if (c.ok && j) {
      EXPECT_EQ(j.ToString(), c.compact) << c.text;
    }
  }
}

// Members come back in the order they were written, not sorted as numbers: 5, 1, 3 gives "513".
TEST(JsonReader, KeepsStoredOrder) {
  Json j = ParseJson("{5:\"e\",1:\"a\",3:\"c\"}");
  std::string keys;
  // json_object_object_foreach is json-c's macro over an object's members in stored order.
  json_object_object_foreach(j.get(), key, value) {
    (void)value;
    keys += key;
  }
  EXPECT_EQ(keys, "513");
}

// Fractions are cut toward zero and only low bits are kept: 4294967295 is 0xFFFFFFFF, whose low 32
// bits read as -1. true counts as 1, while a string or null gives 0.
TEST(JsonNumbers, OneRuleForIntegers) {
  struct Case {
    const char* text;
    int64_t as64;
    int32_t as32;
  };
  const Case cases[] = {
      {"[3.9]", 3, 3},
      {"[-3.9]", -3, -3},
      {"[4294967295]", 4294967295LL, -1},
      {"[-1]", -1, -1},
      {"[1e300]", 0, 0},  // a multiple of 2^64: its low 64 bits are 0
      {"[18446744073709551615]", -1, -1},
      {"[true]", 1, 1},
      {"[\"7\"]", 0, 0},
      {"[null]", 0, 0},
  };
  for (const auto& c : cases) {
    Json j = ParseJson(c.text);
    ASSERT_TRUE(j) << c.text;
    EXPECT_EQ(JsonToInt64(j.At(0).get()), c.as64) << c.text;
    EXPECT_EQ(JsonToInt32(j.At(0).get()), c.as32) << c.text;
  }
  // NaN and infinity have no integer value and give 0.
  EXPECT_EQ(DoubleToInt64(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(DoubleToInt64(std::numeric_limits<double>::infinity()), 0);
  // A whole double above 2^32 keeps its full value in 64 bits.
  EXPECT_EQ(DoubleToInt64(4294967296.0 + 5), 4294967301LL);
  // -2^63 is exact as a double, so it maps to the int64 minimum and does not wrap.
  EXPECT_EQ(DoubleToInt64(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
  EXPECT_TRUE(JsonNumbersEqual(5.0, 5));
  EXPECT_FALSE(JsonNumbersEqual(5.001, 5));
}

// Copying a handle shares the value, so an element added through b shows in a's size. An index
// past the end, or Member on an array, gives a handle that tests false.
TEST(Json, CopiesShareOneValue) {
  Json a = Json::NewArray();
  Json b = a;
  json_object_array_add(b.get(), json_object_new_int(1));
  EXPECT_EQ(a.Size(), 1u);
  EXPECT_FALSE(a.At(5));
  EXPECT_FALSE(a.Member("x"));
}
