/*
 * Checks that StepCountdownText takes one second off an hours:minutes:seconds text and writes it
 * back zero-padded, stopping at zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/countdown_text.h"

namespace {

// Fewer than three parts or a negative count gives zero, and a part that is no number counts as
// zero, so "x:1:1" steps from 61 seconds to 60.
TEST(StepCountdownTextTest, OneSecondLess) {
  const struct {
    const char* text;
    const char* stepped;
  } cases[] = {
      {"00:00:01", "00:00:00"},
      {"00:00:00", "00:00:00"},
      {"100:00:00", "99:59:59"},
      {"0:0:5", "00:00:04"},
      {"01:00:00", "00:59:59"},
      {"abc", "00:00:00"},
      {"1:2", "00:00:00"},
      {"", "00:00:00"},
      {"-1:00:00", "00:00:00"},
      {"x:1:1", "00:01:00"},
      {"0:1:1:9", "00:01:00"},
      {" 2:00:00", "01:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(StepCountdownText(c.text), c.stepped) << c.text;
}

// Twenty nines exceed any 64-bit integer, yet the result must stay positive.
TEST(StepCountdownTextTest, AHugeHoursPartNeverTurnsNegative) {
  const std::string stepped = StepCountdownText("99999999999999999999:00:00");
  EXPECT_NE(stepped, "00:00:00");
  EXPECT_NE(stepped.front(), '-');
  EXPECT_EQ(stepped.substr(stepped.size() - 6), ":59:59");
}

}  // namespace
