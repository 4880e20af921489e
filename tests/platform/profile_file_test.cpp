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

// The bytes of a UTF-8 text as they stand in a file.
std::string U8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// A file written by another editor (in UTF-8, with or without the mark, with CR line ends) reads
// like one the program wrote, and a save keeps its encoding, mark and line ends.
TEST_F(ProfileFileTest, FilesOfOtherEditorsKeepTheirEncodingAndLineEnds) {
  struct Case {
    const char* name;
    bool utf8;
    const char* mark;
    const char* end;
    bool final_end;  // the last line ends too
  } cases[] = {
      {"UTF-8, LF", true, "", "\n", true},
      {"UTF-8 with mark, CR LF", true, "\xEF\xBB\xBF", "\r\n", true},
      {"UTF-8 with mark, CR, unended", true, "\xEF\xBB\xBF", "\r", false},
      {"UTF-8, CR", true, "", "\r", true},
      {"GBK, CR", false, "", "\r", true},
      {"GBK, LF, unended", false, "", "\n", false},
      {"GBK, CR LF", false, "", "\r\n", true},
  };
  for (const Case& c : cases) {
    auto file = [&](std::vector<std::u8string_view> lines, bool final_end) {
      std::string out = c.mark;
      for (size_t i = 0; i < lines.size(); ++i) {
        out += c.utf8 ? U8(lines[i]) : Gbk(lines[i]);
        if (i + 1 < lines.size() || final_end) out += c.end;
      }
      return out;
    };
    const std::string before = file(
        {u8"[基本设置]", u8"自动重连=假", u8"仙桃剩余=55", u8"[其他]", u8"k = \"v\""}, c.final_end);
    Write(Path("e.ini"), before);
    ProfileFile ini(Path("e.ini"), ProfileEncoding::kGbkOrUtf8);
    EXPECT_EQ(ini.IsUtf8(), c.utf8) << c.name;
    EXPECT_EQ(ini.Get(Gbk(u8"基本设置"), Gbk(u8"自动重连")), Gbk(u8"假")) << c.name;
    EXPECT_EQ(ini.Get(Gbk(u8"基本设置"), Gbk(u8"仙桃剩余")), "55") << c.name;
    EXPECT_EQ(ini.Get(Gbk(u8"其他"), "k"), "v") << c.name;

    // Values set as they are change no byte.
    ini.Set(Gbk(u8"基本设置"), Gbk(u8"自动重连"), Gbk(u8"假"));
    ini.Set(Gbk(u8"其他"), "K", "v");
    ASSERT_TRUE(ini.Save()) << c.name;
    EXPECT_EQ(Read(Path("e.ini")), before) << c.name;

    ini.Set(Gbk(u8"基本设置"), Gbk(u8"自动重连"), Gbk(u8"真"));
    ini.Set(Gbk(u8"基本设置"), Gbk(u8"新键"), Gbk(u8"值"));
    ini.Set(Gbk(u8"新节"), "a", "b");
    ASSERT_TRUE(ini.Save()) << c.name;
    EXPECT_EQ(Read(Path("e.ini")),
              file({u8"[基本设置]", u8"自动重连=真", u8"仙桃剩余=55", u8"新键=值", u8"[其他]",
                    u8"k = \"v\"", u8"[新节]", u8"a=b"},
                   true))
        << c.name;
  }
}

// Only the files a user edits by hand are taken as UTF-8; the others stay GBK whatever they hold.
TEST_F(ProfileFileTest, UntoldFilesAreGbk) {
  const std::string utf8 = U8(u8"[基本设置]\r\n自动重连=假\r\n");
  EXPECT_FALSE(ProfileFile(QString(), utf8).IsUtf8());
  EXPECT_EQ(ProfileFile(QString(), utf8).Get(U8(u8"基本设置"), U8(u8"自动重连")), U8(u8"假"));
  // Bytes that are no UTF-8, and text of ASCII alone, are GBK.
  EXPECT_FALSE(ProfileFile(QString(), Gbk(u8"[基本设置]\r\n"), ProfileEncoding::kGbkOrUtf8).IsUtf8());
  EXPECT_FALSE(ProfileFile(QString(), "[a]\r\nk=v\r\n", ProfileEncoding::kGbkOrUtf8).IsUtf8());
  EXPECT_FALSE(
      ProfileFile(QString(), "k=\xC0\x80\r\n", ProfileEncoding::kGbkOrUtf8).IsUtf8());  // overlong
}

// A value written anew reads back as it was; a key that keeps its value keeps its line.
TEST_F(ProfileFileTest, ValuesReadBackAsTheyWereWritten) {
  const std::string name = Gbk(u8"送花玩家");
  struct Case {
    std::string value;
    std::string line;
  } cases[] = {
      {Gbk(u8" 小明 "), name + Gbk(u8"=\" 小明 \"")},
      {"\tx", name + "=\"\tx\""},
      {"\"x\"", name + "=\"\"x\"\""},
      {"'x'", name + "=\"'x'\""},
      {"it's", name + "=\"it's\""},
      {"a b", name + "=a b"},
      {"", name + "="},
  };
  for (const Case& c : cases) {
    const std::string before = "[S]\r\n" + name + "=old\r\n";
    ProfileFile ini(QString(), before);
    ini.Set("S", name, c.value);
    EXPECT_EQ(ini.Text(), "[S]\r\n" + c.line + "\r\n") << c.value;
    EXPECT_EQ(ProfileFile(QString(), ini.Text()).Get("S", name), c.value) << c.value;
    // Written into a new section too.
    ProfileFile fresh(QString(), "");
    fresh.Set("S", name, c.value);
    EXPECT_EQ(ProfileFile(QString(), fresh.Text()).Get("S", name), c.value) << c.value;
  }

  const std::string kept = "[S]\r\n  " + name + " = \" " + Gbk(u8"小明") + " \"  \r\nn = 007\r\n";
  ProfileFile ini(QString(), kept);
  ini.Set("s", name, Gbk(u8" 小明 "));
  ini.Set("S", "N", "007");
  EXPECT_EQ(ini.Text(), kept);
}

}  // namespace
