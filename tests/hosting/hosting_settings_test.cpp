// The hosting link's settings and what an unusable value falls back to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/app_settings.h"
#include "core/program_settings.h"
#include "hosting/hosting_link.h"
#include "login/account_file.h"
#include "tests/support/test_doubles.h"

namespace {

// Each '\n' counts as one logged line.
int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Each case gets its own run directory and log. It writes the key into the app settings section
// unless the value is null, then reads it back. A missing value gives the default silently, while
// an empty or unusable value gives the default with exactly one log line. An alphabet in any order
// passes, but one too short, with a repeat, a control character or a byte beyond ASCII does not.
TEST(HostingSettings, UnusableValuesTakeTheirDefaultWithOneLine) {
  const std::string fallback(kDefaultScrambleAlphabet);
  std::string reversed = fallback;
  std::reverse(reversed.begin(), reversed.end());
  std::string doubled = fallback;
  // Overwriting position 61 with the first character keeps the length but repeats one character.
  doubled[61] = doubled[0];
  std::string with_tab = fallback;
  with_tab[10] = '\t';
  std::string with_high = fallback;
  with_high[10] = '\xb0';
  const struct {
    const char* name;
    const char* key;
    const char* value;  // nullptr: not in the file
    std::string expected;
    bool logged;
  } cases[] = {
      {"frame key missing", "托管帧密钥", nullptr, "HornPaz", false},
      {"frame key empty", "托管帧密钥", "", "HornPaz", true},
      {"frame key set", "托管帧密钥", "Z9-key", "Z9-key", false},
      {"alphabet missing", "托管字母表", nullptr, fallback, false},
      {"alphabet of another order", "托管字母表", reversed.c_str(), reversed, false},
      {"alphabet too short", "托管字母表", "ABC", fallback, true},
      {"alphabet with a character twice", "托管字母表", doubled.c_str(), fallback, true},
      {"alphabet with a control character", "托管字母表", with_tab.c_str(), fallback, true},
      {"alphabet with a byte beyond ASCII", "托管字母表", with_high.c_str(), fallback, true},
  };
  for (const auto& c : cases) {
    ScopedRunDirectory run_dir;
    RecordingLogBox log;
    if (c.value) {
      ASSERT_TRUE(SetProgramSetting(kAppSettingsSection, c.key, c.value)) << c.name;
    }
    // The key name decides which reader the case runs.
    const bool frame_key = std::string(c.key) == "托管帧密钥";
    EXPECT_EQ(frame_key ? HostingFrameKeySetting() : HostingAlphabetSetting(), c.expected)
        << c.name;
    EXPECT_EQ(LineCount(log.text), c.logged ? 1 : 0) << c.name << ": " << log.text;
  }
}

}  // namespace
