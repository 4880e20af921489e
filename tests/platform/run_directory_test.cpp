#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/run_directory.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

TEST(RunDirectory, FollowsVelmoraHome) {
  ScopedRunDirectory dir;
  EXPECT_EQ(RunDirectory(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(RunDirPath({Gbk(u8"脚本"), "1_a.ini"}),
            RunDirectory() + QStringLiteral(u"/脚本/1_a.ini"));
}

TEST(FileNameFromText, NamesStayInsideTheirFolder) {
  struct Case {
    std::string text;
    QString name;
  } cases[] = {
      {Gbk(u8"1_昵称的挂机日志.log"), QStringLiteral(u"1_昵称的挂机日志.log")},
      {"1_../../etc/x.log", QStringLiteral(u"1_.._.._etc_x.log")},
      {"a\\b", QStringLiteral(u"a_b")},
      {"..", QStringLiteral(u"___")},
      {".", QStringLiteral(u"__")},
      {"", QStringLiteral(u"_")},
      {std::string("a\0b\n", 4), QStringLiteral(u"a_b_")},
      // 癨 = B0 5C: its second byte is "\" but the character is kept whole.
      {Gbk(u8"癨"), QStringLiteral(u"癨")},
  };
  for (const Case& c : cases) EXPECT_EQ(FileNameFromText(c.text), c.name) << c.text;
}

// A cut to the file system's length keeps whole characters: 😀 is 94 39 FC 36 in the text and
// four bytes of UTF-8 in the name.
TEST(FitFileName, CutsFourByteCharactersWhole) {
  const std::string grin = "\x94\x39\xFC\x36";
  const std::string tail = Gbk(u8"的挂机日志.log");  // 19 bytes of UTF-8
  std::string nickname;
  for (int i = 0; i < 70; ++i) nickname += grin;
  // 255 - 2 - 19 = 234 bytes of room: 58 whole characters and 2 bytes to spare.
  std::string kept;
  for (int i = 0; i < 58; ++i) kept += grin;
  EXPECT_EQ(ToHex(FitFileName("1_", nickname, tail)), ToHex("1_" + kept + tail));
}

TEST(RunDirPath, EveryNameStaysInsideTheRunDirectory) {
  ScopedRunDirectory dir;
  const QString root = QDir(dir.path()).canonicalPath();
  for (const char* evil : {"..", "../x", "/etc/passwd", "a/../../b", "\\..\\x"}) {
    QString path = QDir::cleanPath(RunDirPath({evil}));
    EXPECT_TRUE(path.startsWith(root + "/")) << evil << " -> " << path.toStdString();
    EXPECT_EQ(QFileInfo(path).dir().path(), root) << evil;
  }
}

}  // namespace
