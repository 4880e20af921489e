#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/file_io.h"
#include "platform/profile_file.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

class ProfileFileTest : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return run_dir_.path() + "/" + name; }
  void Write(const QString& path, const std::string& bytes) {
    ASSERT_TRUE(WriteFileAtomically(path, bytes));
  }
  std::string Read(const QString& path) { return ReadFileBytes(path).value_or("<missing>"); }

  ScopedRunDirectory run_dir_;
};

TEST_F(ProfileFileTest, ReadsTheWayTheSystemDoes) {
  const std::string file =
      "top=outside\r\n"
      "[Main]\r\n"
      "  Key1 = value one  \r\n"
      "key1=second match\r\n"
      "quoted=\"in quotes\"\r\n"
      "half=\"open\r\n"
      "empty=\r\n"
      "no equals sign\r\n"
      "gbk=" + Gbk(u8"癩]值") + "\n"  // a lone LF ends a line too
      "\x95\x32\x82\x37=rare\r\n"      // 𠀁: a four-byte name is matched whole
      "[main]\r\n"
      "other=in the second section of that name\r\n"
      "[" + Gbk(u8"基本设置") + "]\r\n" +
      Gbk(u8"自动重连") + "=" + Gbk(u8"真") + "\r\n"
      "long=" + std::string(20000, 'x') + "\r\n";
  Write(Path("a.ini"), file);
  ProfileFile ini(Path("a.ini"));

  struct Case {
    std::string section, key;
    std::optional<std::string> value;
  } cases[] = {
      {"Main", "key1", "value one"},              // blanks trimmed, first match wins
      {"MAIN", "KEY1", "value one"},              // ASCII letters in either case
      {"Main", "quoted", "in quotes"},            // a pair of quotes is dropped
      {"Main", "half", "\"open"},                 // a single quote stays
      {"Main", "empty", ""},
      {"Main", "no equals sign", std::nullopt},
      {"Main", "gbk", Gbk(u8"癩]值")},
      {"Main", "\x95\x32\x82\x37", "rare"},
      {"Main", "\x95\x32\x82\x36", std::nullopt},  // differs in the last byte only
      {"Main", "other", std::nullopt},            // only the first section of a name counts
      {"Main", "top", std::nullopt},              // lines before any section belong to none
      {Gbk(u8"基本设置"), Gbk(u8"自动重连"), Gbk(u8"真")},
      {Gbk(u8"基本设置"), "long", std::string(20000, 'x')},  // read whole, not cut
      {"Missing", "key1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.Get(c.section, c.key), c.value) << c.key;
  EXPECT_EQ(ini.GetString("Missing", "k", "dflt"), "dflt");
}

TEST_F(ProfileFileTest, WritesKeysIntoTheirSections) {
  Write(Path("b.ini"),
        "; kept as it is\r\n"
        "[One]\r\n"
        "A=1\r\n"
        "\r\n"
        "[Two]\r\n"
        "B=2\r\n");
  ProfileFile ini(Path("b.ini"));
  ini.Set("one", "a", "changed");        // the existing key, matched without case
  ini.Set("One", "C", "3");              // added after the section's last key, before the blank
  ini.Set("Three", "D", "line\r\nbreak");  // a new section at the end; no line break inside
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(Read(Path("b.ini")),
            "; kept as it is\r\n"
            "[One]\r\n"
            "A=changed\r\n"
            "C=3\r\n"
            "\r\n"
            "[Two]\r\n"
            "B=2\r\n"
            "[Three]\r\n"
            "D=line  break\r\n");
}

TEST_F(ProfileFileTest, WritingCreatesAMissingFileAndKeepsOrder) {
  ASSERT_TRUE(WriteProfileString(Path("new.ini"), Gbk(u8"热键"), "KEY", "2"));
  ASSERT_TRUE(WriteProfileString(Path("new.ini"), Gbk(u8"热键"), Gbk(u8"图标"), Gbk(u8"假")));
  ASSERT_TRUE(WriteProfileString(Path("new.ini"), Gbk(u8"热键"), "key", "3"));
  EXPECT_EQ(Read(Path("new.ini")), Gbk(u8"[热键]\r\nKEY=3\r\n图标=假\r\n"));
  EXPECT_EQ(ReadProfileString(Path("new.ini"), Gbk(u8"热键"), "Key", "0"), "3");
}

TEST_F(ProfileFileTest, AFailedWriteLeavesTheFileAsItWas) {
  // A folder missing under the file: the temporary file cannot be made.
  EXPECT_FALSE(WriteProfileString(Path("no/such/folder.ini"), "S", "k", "v"));
  // A folder in the way of the rename.
  QDir(run_dir_.path()).mkdir("in_the_way.ini");
  EXPECT_FALSE(WriteProfileString(Path("in_the_way.ini"), "S", "k", "v"));
  EXPECT_FALSE(WriteFileAtomically(Path("in_the_way.ini"), "[S]\r\nk=v\r\n"));
  EXPECT_TRUE(QFileInfo(Path("in_the_way.ini")).isDir());
  EXPECT_TRUE(QDir(run_dir_.path()).entryList({"*.tmp-*"}, QDir::Files).isEmpty());
}

}  // namespace
