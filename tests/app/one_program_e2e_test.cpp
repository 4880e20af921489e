// Two real programs on one data folder, on an X server: the test finds the second one's box by
// its window and answers it with the keyboard as a user would (xdotool), so the program needs no
// hook of its own for it. What the box says is checked in program_globals_test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/run_directory.h"

namespace {

constexpr int kStartMs = 60000;

// Only the variable's presence is checked, so any value, even an empty one, turns a missing
// xdotool from a skip into a failure.
bool X11TestsRequired() { return std::getenv("VELMORA_REQUIRE_PEER") != nullptr; }

// Real time: the programs are other processes.
bool ServeEventsUntil(const std::function<bool()>& done, int timeout_ms = kStartMs) {
  // Each round serves events for up to 50 ms and then sleeps 20 ms, so with the default 60000 ms
  // the condition is checked roughly every 70 ms.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeout_ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
  // done() is asked once more after the loop, so a condition met right at the deadline still
  // counts as met.
  return done();
}

QString Run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  // This waits at most 10 s; if the tool has not ended by then, only what it printed so far is
  // returned.
  p.waitForFinished(10000);
  // Trimming drops xdotool's trailing newline, so window ids and titles compare equal to plain
  // strings.
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Every entry under the folder with its bytes and time of change: what a program wrote there.
std::map<std::string, std::pair<QByteArray, qint64>> Snapshot(const QString& dir) {
  std::map<std::string, std::pair<QByteArray, qint64>> entries;
  // The "." entry holds the folder's own time of change. A file made and then removed again leaves
  // no entry, but it still moves this time.
  entries["."] = {{}, QFileInfo(dir).lastModified().toMSecsSinceEpoch()};
  // Hidden and System entries are listed too, so dot files and special files count as writes;
  // NoDotAndDotDot keeps the walk from looping.
  QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    QByteArray bytes;
    // Folders and files that cannot be opened keep empty bytes, so only their times are compared.
    if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    // Keys are relative paths, so two snapshots of the same folder compare entry by entry.
    entries[QDir(dir).relativeFilePath(path).toStdString()] = {
        bytes, it.fileInfo().lastModified().toMSecsSinceEpoch()};
  }
  return entries;
}

// Starts the program in its constructor and kills it in its destructor, so a failed ASSERT never
// leaves a program running for the next test.
class Program {
 public:
  explicit Program(const QString& home) {
    // The test's whole environment is passed on, DISPLAY included, with only the home folder
    // replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), home);
    process_.setProcessEnvironment(env);
    // VELMORA_BINARY_DIR must be given at build time as a string literal, because it is joined to
    // "/velmora" by literal concatenation.
    process_.setProgram(QStringLiteral(VELMORA_BINARY_DIR "/velmora"));
    process_.start();
  }
  ~Program() {
    process_.kill();
    process_.waitForFinished(10000);
  }
  QProcess& process() { return process_; }
  // Qt gives 0 when no process runs, so a program that has ended has no windows to find.
  qint64 pid() const { return process_.processId(); }
  bool running() const { return process_.state() != QProcess::NotRunning; }

  // Its visible windows by their titles.
  std::map<QString, QString> Windows(const QString& xdotool) const {
    std::map<QString, QString> titled;
    const QString ids = Run(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--pid"), QString::number(pid())});
    // There is one xdotool call to list the ids and one more per id for its title. When two
    // windows share a title, the later id replaces the earlier one.
    for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts)) {
      titled[Run(xdotool, {QStringLiteral("getwindowname"), id})] = id;
    }
    return titled;
  }
  bool WaitForWindow(const QString& xdotool, const QString& title, QString* id = nullptr) {
    return ServeEventsUntil([&] {
      // An ended program stops the wait at once instead of after the full minute. The "&&
      // running()" below then makes that case false.
      if (!running()) return true;
      const auto windows = Windows(xdotool);
      const auto found = windows.find(title);
      if (found == windows.end()) return false;
      // The id is written only when the title is found, so a failed wait leaves the caller's
      // string as it was.
      if (id) *id = found->second;
      return true;
    }) && running();
  }

 private:
  QProcess process_;
};

TEST(OneProgramPerFolder, SecondStartShowsItsBoxAndWritesNothingOnX11) {
  // The platform is that of the test's own GUI application, so the test must itself run on xcb.
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs X11";
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) {
    if (X11TestsRequired()) FAIL() << "xdotool is not installed (scripts/setup installs it)";
    GTEST_SKIP() << "xdotool is not installed";
  }
  QTemporaryDir home;
  // A non-ASCII subfolder and CRLF files give the second program data it could rewrite; the
  // snapshot comparison proves it leaves them alone.
  ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral(u"脚本")));
  for (const auto& [name, bytes] :
       {std::pair{QStringLiteral("Account.txt"), QByteArray("kept as it is\r\n")},
        std::pair{QStringLiteral(u"脚本/1_10001.ini"), QByteArray("[x]\r\nKEY=5\r\n")}}) {
    QFile file(home.path() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  const QString main_title = QStringLiteral(u"Velmora-[大话神仙]辅助");

  Program first(home.path());
  // The about window ends the start-up: what the first writes at start is written by then.
  ASSERT_TRUE(first.WaitForWindow(xdotool, QStringLiteral(u"关于")))
      << first.process().readAllStandardError().toStdString();
  // The snapshot is taken only after the first program's start-up writes, so any later change
  // belongs to the second program.
  const auto before = Snapshot(home.path());

  Program second(home.path());
  QString box;
  ASSERT_TRUE(second.WaitForWindow(xdotool, QStringLiteral(u"提示"), &box))
      << second.process().readAllStandardError().toStdString();
  // The second program shows only its box, never the main window.
  EXPECT_EQ(second.Windows(xdotool).count(main_title), 0u);
  ASSERT_EQ(
      QProcess::execute(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}), 0);
  ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("Return")}), 0);
  ASSERT_TRUE(second.process().waitForFinished(kStartMs));
  EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
  // Answering the box ends the program normally with code 1, which means it refused to run.
  EXPECT_EQ(second.process().exitCode(), 1);
  // Times are compared as well as bytes, so even a rewrite with the same content fails here.
  EXPECT_EQ(Snapshot(home.path()), before);
  EXPECT_TRUE(first.running());

  // A program that died leaves its lock behind; it holds nothing.
  first.process().kill();
  // Asserting that the lock file outlives the kill makes the next part a test of taking over a
  // stale lock, not of a missing one.
  ASSERT_TRUE(first.process().waitForFinished(10000));
  const QString lock_path = home.path() + u'/' + QLatin1String(kRunDirectoryLockName);
  ASSERT_TRUE(QFileInfo::exists(lock_path));
  Program third(home.path());
  EXPECT_TRUE(third.WaitForWindow(xdotool, main_title))
      << third.process().readAllStandardError().toStdString();
  EXPECT_TRUE(third.running());
  qint64 holder = 0;
  QString host, app;
  EXPECT_TRUE(QLockFile(lock_path).getLockInfo(&holder, &host, &app));
  // The lock now names the third program's pid, so it took over the dead holder's lock file.
  EXPECT_EQ(holder, third.pid());
}

// A data folder that cannot be made: the box, then the end with status 1, and nothing made.
TEST(OneProgramPerFolder, AFolderThatCannotBeMadeEndsTheStartOnX11) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs X11";
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) {
    if (X11TestsRequired()) FAIL() << "xdotool is not installed (scripts/setup installs it)";
    GTEST_SKIP() << "xdotool is not installed";
  }
  QTemporaryDir top;
  {
    QFile file(top.path() + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a regular file");
  }
  const auto before = Snapshot(top.path());

  // The home folder lies below a regular file, so it can never be created.
  Program program(top.path() + QStringLiteral("/file/a/b"));
  QString box;
  ASSERT_TRUE(program.WaitForWindow(xdotool, QStringLiteral(u"提示"), &box))
      << program.process().readAllStandardError().toStdString();
  EXPECT_EQ(program.Windows(xdotool).count(QStringLiteral(u"Velmora-[大话神仙]辅助")), 0u);
  ASSERT_EQ(
      QProcess::execute(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}), 0);
  ASSERT_EQ(QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("Return")}), 0);
  ASSERT_TRUE(program.process().waitForFinished(kStartMs));
  EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process().exitCode(), 1);
  // Nothing at all was created or changed under the top folder, not even the first folder level.
  EXPECT_EQ(Snapshot(top.path()), before);
}

}  // namespace
