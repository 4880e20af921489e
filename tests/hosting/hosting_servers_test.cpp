/*
 * These tests check how the hosting client's server list is read. SplitHostingServerList cuts a
 * '|'-separated value into names on character boundaries. ReadHostingServerNames takes the WEBLIST
 * key of the WEBNAME section from DODozove.ini in the current directory. A fixture moves the
 * current directory into a temporary folder for each test and restores it afterwards. It also
 * holds a ScopedRunDirectory so one test can show that the run directory is not read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "hosting/hosting_servers.h"
#include "platform/file_io.h"
#include "platform/run_directory.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

using Names = std::vector<std::string>;

TEST(SplitHostingServerList, PiecesBetweenTheBars) {
  const struct {
    const char* name;
    std::string list;
    Names names;
  } cases[] = {
      {"each name followed by a bar", "A|B|", {"A", "B"}},
      {"an empty piece between two bars stays", "A||B", {"A", "", "B"}},
      {"no bar after the last name", "A|B", {"A", "B"}},
      {"only one trailing empty piece goes", "A||", {"A", ""}},
      {"a single bar", "|", {""}},
      {"empty value", "", {}},
      // The second byte of 億 is the byte of "|".
      {"bar byte inside a character", Gbk(u8"億服|乙"), {Gbk(u8"億服"), Gbk(u8"乙")}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitHostingServerList(c.list), c.names) << c.name;
}

// The hosting client's file lives in the current directory, which the tests move to a folder
// of their own.
class HostingServerFile : public ::testing::Test {
 protected:
  // old_current_ is read in the initializer before the body switches to the temporary folder. The
  // destructor body switches back before current_ is destroyed, so the folder is no longer current
  // when it goes.
  HostingServerFile() : old_current_(QDir::currentPath()) { QDir::setCurrent(current_.path()); }
  ~HostingServerFile() override { QDir::setCurrent(old_current_); }

  static bool Write(const QString& folder, std::string_view text) {
    // The file name is joined to the given folder, so the same helper can place the file in the
    // current directory or the run directory.
    return WriteFileAtomically(QDir(folder).filePath(QStringLiteral("DODozove.ini")), text);
  }

  ScopedRunDirectory run_dir_;
  QTemporaryDir current_;
  QString old_current_;
};

TEST_F(HostingServerFile, ReadsTheListOfTheCurrentDirectory) {
  ASSERT_TRUE(Write(current_.path(),
                    Gbk(u8"[电信一区]\r\nIP=x\r\n[WEBNAME]\r\nWEBLIST=电信一区|网通||\r\n")));
  // The trailing "||" leaves one empty name, and the other section in the file adds nothing.
  EXPECT_EQ(ReadHostingServerNames(), (Names{Gbk(u8"电信一区"), Gbk(u8"网通"), ""}));
}

TEST_F(HostingServerFile, NothingWithoutTheFileSectionOrKey) {
  const struct {
    const char* name;
    const char* text;  // nullptr: no file
  } cases[] = {
      {"no file", nullptr},
      {"no section", "[OTHER]\r\nWEBLIST=A|B|\r\n"},
      {"no key", "[WEBNAME]\r\nLIST=A|B|\r\n"},
  };
  for (const auto& c : cases) {
    // Each case first removes any file left by the one before, so every case starts from only what
    // it writes.
    QFile::remove(QDir(current_.path()).filePath(QStringLiteral("DODozove.ini")));
    if (c.text) {
      ASSERT_TRUE(Write(current_.path(), c.text));
    }
    EXPECT_TRUE(ReadHostingServerNames().empty()) << c.name;
  }
}

TEST_F(HostingServerFile, TheRunDirectoryIsNotLookedAt) {
  // A valid file in the run directory alone still gives no names.
  ASSERT_TRUE(Write(run_dir_.path(), "[WEBNAME]\r\nWEBLIST=A|B|\r\n"));
  EXPECT_TRUE(ReadHostingServerNames().empty());
}

}  // namespace
