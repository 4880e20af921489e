#include "core/program_settings.h"

#include <gtest/gtest.h>

#include "platform/file_io.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

TEST(ProgramSettings, DefaultsUntilTheFileSaysOtherwise) {
  ScopedRunDirectory run_dir;
  EXPECT_EQ(ProgramSetting("QQ空间", "LoginHost", "login.example"), "login.example");

  ASSERT_TRUE(SetProgramSetting("QQ空间", "LoginHost", "login.test:8080"));
  EXPECT_EQ(ProgramSetting("QQ空间", "LoginHost", "login.example"), "login.test:8080");
  EXPECT_EQ(ProgramSetting("qq空间", "loginhost", "x"), "login.test:8080");  // ini rules
  EXPECT_EQ(ProgramSetting("QQ校友", "LoginHost", "other.example"), "other.example");

  // The user's file: GBK, CRLF, in the run directory under its fixed name.
  const std::optional<std::string> text =
      ReadFileBytes(run_dir.path() + QStringLiteral("/Velmora.ini"));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, Gbk(u8"[QQ空间]\r\nLoginHost=login.test:8080\r\n"));
}

}  // namespace
