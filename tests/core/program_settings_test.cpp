/*
 * Tests the program settings kept in Velmora.ini in the run directory: ProgramSetting returns the
 * stored value or the given default, and SetProgramSetting writes one and reports success. The
 * second test writes the file itself first, then checks that reading and writing keep its
 * encoding, mark, quoting and line ends.
 */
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
  // Section and key names match without regard to case.
  EXPECT_EQ(ProgramSetting("qq空间", "loginhost", "x"), "login.test:8080");  // ini rules
  EXPECT_EQ(ProgramSetting("QQ校友", "LoginHost", "other.example"), "other.example");

  // The user's file: GBK, CRLF, in the run directory under its fixed name.
  const std::optional<std::string> text =
      ReadFileBytes(run_dir.path() + QStringLiteral("/Velmora.ini"));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, Gbk(u8"[QQ空间]\r\nLoginHost=login.test:8080\r\n"));
}

// Velmora.ini as another editor leaves it: UTF-8, with or without its mark, any line ends.
TEST(ProgramSettings, AFileEditedElsewhereIsReadAndKept) {
  ScopedRunDirectory run_dir;
  const QString path = run_dir.path() + QStringLiteral("/Velmora.ini");
  auto u8 = [](std::u8string_view t) {
    return std::string(reinterpret_cast<const char*>(t.data()), t.size());
  };
  const struct {
    const char* name;
    std::string bytes;
    const char* end;
  } cases[] = {
      {"UTF-8 with mark, CR", "\xEF\xBB\xBF" + u8(u8"[QQ空间]\rLoginHost=登录.test\r"), "\r"},
      {"UTF-8", u8(u8"[QQ空间]\nLoginHost = \"登录.test\"\n"), "\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileAtomically(path, c.bytes));
    // The value comes back in GBK whatever the file's encoding, with its quotes and the spaces
    // around '=' dropped.
    EXPECT_EQ(ProgramSetting("QQ空间", "LoginHost", "x"), Gbk(u8"登录.test")) << c.name;
    ASSERT_TRUE(SetProgramSetting("QQ空间", "LoginHost", Gbk(u8"登录.test")));
    // Writing the value already held changes no byte of the file.
    EXPECT_EQ(ReadFileBytes(path), c.bytes) << c.name;
    ASSERT_TRUE(SetProgramSetting("QQ空间", "ZoneHost", Gbk(u8"空间.test")));
    // A new key is appended after the last line, in the file's own encoding and line end.
    EXPECT_EQ(ReadFileBytes(path), c.bytes + u8(u8"ZoneHost=空间.test") + c.end) << c.name;
  }
}

}  // namespace
