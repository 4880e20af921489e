/*
 * Table test of TextBetween. from is a 1-based start for the search, and each offset is added to
 * where its marker is found. An end marker counts only together with an end offset. A missing
 * marker, an end before the start, or a start past the text gives an empty result.
 */
#include <gtest/gtest.h>

#include "core/text_between.h"
#include "tests/support/test_support.h"

namespace {

struct Case {
  const char* name;
  std::string text;
  int32_t from;
  std::optional<std::string_view> start_marker;
  std::optional<int32_t> start_offset;
  std::optional<std::string_view> end_marker;
  std::optional<int32_t> end_offset;
  bool ignore_case;
  std::string expected;
};

TEST(TextBetween, Table) {
  const std::string page = "<a href=\"x&ip=1.2.3.4\"&port=8000\">";
  const std::string gbk_page = Gbk(u8"名字=癩值]尾");
  // In "search from a later position", from 4 passes the k= at 1 and finds the one at 5, so the
  // value is 2. The last case pins that the search steps over whole GBK characters, so a trail
  // byte equal to ] is not taken as the end marker.
  const Case cases[] = {
      {"typical use", page, 1, "&ip=", 4, "\"", 0, true, "1.2.3.4"},
      {"marker in capitals", page, 1, "&IP=", 4, "\"", 0, true, "1.2.3.4"},
      {"case counts when asked", page, 1, "&IP=", 4, "\"", 0, false, ""},
      {"start offset 0 keeps the marker", page, 1, "&ip=", 0, "\"", 0, true, "&ip=1.2.3.4"},
      {"end offset 1 keeps the end marker", page, 1, "&ip=", 4, "\"", 1, true, "1.2.3.4\""},
      {"no end marker after the start", "x&ip=1.2.3.4", 1, "&ip=", 4, "\"", 0, true, ""},
      {"missing start marker", page, 1, "&host=", 6, "\"", 0, true, ""},
      {"no end marker: to the end", "a&ip=9.9", 1, "&ip=", 4, std::nullopt, std::nullopt, true,
       "9.9"},
      {"end marker without offset is ignored", "a&ip=9\"z", 1, "&ip=", 4, "\"", std::nullopt,
       true, "9\"z"},
      {"no markers: the whole text", "abc", 1, std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, true, "abc"},
      {"only an end marker", "abc;def", 1, std::nullopt, std::nullopt, ";", 0, true, "abc"},
      {"search from a later position", "k=1;k=2;", 4, "k=", 2, ";", 0, true, "2"},
      {"end before start gives empty", "ab;cd;", 1, "cd", 0, ";", -5, true, ""},
      {"start offset past the end", "abc", 1, "c", 5, std::nullopt, std::nullopt, true, ""},
      {"empty text", "", 1, "a", 1, "b", 0, true, ""},
      {"end marker is not a trail byte", gbk_page, 1, "=", 1, "]", 0, true, Gbk(u8"癩值")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.from, c.start_marker, c.start_offset, c.end_marker,
                          c.end_offset, c.ignore_case),
              c.expected)
        << c.name;
  }
}

}  // namespace
