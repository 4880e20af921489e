/*
 * Checks that RequestArgs prints empty, numeric, text, nested and GroupArg lists as JSON arrays,
 * escaping a double quote inside text.
 */
#include <gtest/gtest.h>

#include "core/request_routine.h"

TEST(RequestArgs, BuildsTypedLists) {
  EXPECT_EQ(RequestArgs({}).ToString(), "[]");
  EXPECT_EQ(RequestArgs({int64_t{12}, std::string("a'b,\"c")}).ToString(), "[12,\"a'b,\\\"c\"]");
  EXPECT_EQ(RequestArgs({GroupArg({{int64_t{5}}, {int64_t{6}}})}).ToString(), "[[[5],[6]]]");
  EXPECT_EQ(RequestArgs({int64_t{-1}, RequestArgs({})}).ToString(), "[-1,[]]");
}
