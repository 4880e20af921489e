#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <map>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Every entry of the folder with its bytes and time of change, the folder's own time included.
std::map<std::string, std::pair<QByteArray, qint64>> Snapshot(const QString& dir) {
  std::map<std::string, std::pair<QByteArray, qint64>> entries;
  entries["."] = {{}, QFileInfo(dir).lastModified().toMSecsSinceEpoch()};
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    entries[it.fileName().toStdString()] = {file.readAll(),
                                            it.fileInfo().lastModified().toMSecsSinceEpoch()};
  }
  return entries;
}

// Dates a file or folder back, as if it had been written an hour ago.
void AgeByAnHour(const QString& path) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time(nullptr) - 3600;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST(RunDirectoryLock, OneProgramPerFolder) {
  ScopedRunDirectory dir;
  const QString lock_path = dir.path() + u'/' + QLatin1String(kRunDirectoryLockName);
  {
    RunDirectoryLock first;
    ASSERT_FALSE(first.HeldElsewhere());
    ASSERT_TRUE(QFileInfo::exists(lock_path));
    // A program that has been running for an hour holds its folder as on its first minute, and
    // the second program writes nothing there.
    AgeByAnHour(lock_path);
    AgeByAnHour(dir.path());
    const auto before = Snapshot(dir.path());
    RunDirectoryLock second;
    EXPECT_TRUE(second.HeldElsewhere());
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
  EXPECT_FALSE(QFileInfo::exists(lock_path));
  RunDirectoryLock after_the_first;
  EXPECT_FALSE(after_the_first.HeldElsewhere());
}

// The start makes the folder; naming it later makes nothing.
TEST(RunDirectoryLock, TheStartMakesTheFolder) {
  ScopedRunDirectory dir;
  const QString missing = dir.path() + QStringLiteral("/sub/home");
  qputenv("VELMORA_HOME", QFile::encodeName(missing));
  EXPECT_EQ(RunDirPath({"x"}), missing + QStringLiteral("/x"));
  EXPECT_FALSE(QFileInfo::exists(missing));
  {
    RunDirectoryLock lock;
    EXPECT_FALSE(lock.HeldElsewhere());
    EXPECT_TRUE(QFileInfo::exists(missing + u'/' + QLatin1String(kRunDirectoryLockName)));
  }
  qputenv("VELMORA_HOME", QFile::encodeName(dir.path()));
}

TEST(RunDirectoryLock, ALockLeftByAProgramThatDiedHoldsNothing) {
  ScopedRunDirectory dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ends without letting go, as a killed program does.
    RunDirectoryLock dying;
    _exit(dying.HeldElsewhere() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(QFileInfo::exists(dir.path() + u'/' + QLatin1String(kRunDirectoryLockName)));
  RunDirectoryLock next;
  EXPECT_FALSE(next.HeldElsewhere());
}

}  // namespace
