#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/full_folder.h"

namespace {

class FileIoTest : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.path() + "/" + name; }
  static mode_t ModeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 07777 + 1;
    return st.st_mode & 07777;
  }
  static void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
  }
  void Touch(const QString& name, const std::string& bytes = "old") {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files))
      names.push_back(name.toStdString());
    std::sort(names.begin(), names.end());
    return names;
  }

  QTemporaryDir dir_;
};

// The rights a user gave a file are the user's: a save replaces the content only.
TEST_F(FileIoTest, ReplacedFileKeepsItsPermissions) {
  for (const FileAccess access : {FileAccess::kKeepOrDefault, FileAccess::kOwnerOnly}) {
    for (const mode_t mode : {0644, 0600, 0640, 0666, 0660, 0604, 0200, 0755, 02664}) {
      SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode << " owner-only "
                                      << (access == FileAccess::kOwnerOnly));
      Touch("kept.txt");
      SetMode(Path("kept.txt"), mode);
      ASSERT_TRUE(WriteFileAtomically(Path("kept.txt"), "new", access));
      EXPECT_EQ(ModeOf(Path("kept.txt")), mode);
      SetMode(Path("kept.txt"), 0600);
      EXPECT_EQ(ReadFileBytes(Path("kept.txt")), "new");
    }
  }
}

TEST_F(FileIoTest, NewFileGetsTheAccessAsked) {
  const mode_t umask_now = ::umask(022);
  ASSERT_TRUE(WriteFileAtomically(Path("owner.txt"), "x", FileAccess::kOwnerOnly));
  EXPECT_EQ(ModeOf(Path("owner.txt")), 0600u);
  ASSERT_TRUE(WriteFileAtomically(Path("default.txt"), "x"));
  EXPECT_EQ(ModeOf(Path("default.txt")), 0644u);
  ::umask(umask_now);
}

// A file without any write bit is one the user keeps from change: a rename would replace it
// whatever its mode says, and root could even write it in place.
TEST_F(FileIoTest, FileWithoutWriteBitIsNotReplaced) {
  for (const mode_t mode : {0444, 0400, 0555, 0000, 04444}) {
    SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
    Touch("locked.txt", "as the user keeps it");
    SetMode(Path("locked.txt"), mode);
    for (const FileAccess access : {FileAccess::kKeepOrDefault, FileAccess::kOwnerOnly}) {
      EXPECT_FALSE(WriteFileAtomically(Path("locked.txt"), "overwritten", access));
    }
    EXPECT_EQ(ModeOf(Path("locked.txt")), mode);
    SetMode(Path("locked.txt"), 0600);
    EXPECT_EQ(ReadFileBytes(Path("locked.txt")), "as the user keeps it");
    EXPECT_EQ(Entries(), std::vector<std::string>{"locked.txt"});
  }
}

// A save killed between creating its temporary file and the rename leaves "<name>.tmp-<pid>"
// behind; the next save of that file removes it, but never the temporary file of a process that
// still runs (it may be saving right now), nor anything else.
TEST_F(FileIoTest, LeftoversOfKilledSavesAreRemoved) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const QString dead = QString::number(child);
  const QString live = QString::number(::getppid());

  Touch("Account.txt");
  const QStringList removed = {"Account.txt.tmp-" + dead};
  const QStringList kept = {
      "Account.txt.tmp-" + live,     "Account.txt.tmp-1",
      "Other.txt.tmp-" + dead,       "Account.txt.tmp-" + dead + ".bak",
      "Account.txt.tmp-",            "Account.txt.tmp-x" + dead,
      "XAccount.txt.tmp-" + dead,    "Account.txt.tmp-" + dead + "0000000000",
  };
  for (const QString& name : removed + kept) Touch(name, std::string(1000, 'p'));

  ASSERT_TRUE(WriteFileAtomically(Path("Account.txt"), "new"));
  std::vector<std::string> expected = {"Account.txt"};
  for (const QString& name : kept) expected.push_back(name.toStdString());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(ReadFileBytes(Path("Account.txt")), "new");
}

// A file kept in another folder (a synced or shared one) through a symbolic link: the save
// replaces the link's final target, beside which its temporary file goes and its leftovers are
// swept; the link stays, and the target's rules (its permission bits, no write bit: no save)
// are the rules of the save.
TEST_F(FileIoTest, SaveThroughALinkReplacesItsTarget) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("shared"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const QString leftover = "shared/Account.txt.tmp-" + QString::number(child);
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> links;  // link, what it names
  } cases[] = {
      {"relative", {{"Account.txt", "shared/Account.txt"}}},
      {"absolute", {{"Account.txt", Path("shared/Account.txt")}}},
      {"a link to a link", {{"Account.txt", "hop.txt"}, {"hop.txt", "shared/Account.txt"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Touch("shared/Account.txt", "old");
    SetMode(Path("shared/Account.txt"), 0640);
    Touch(leftover, std::string(100, 'p'));
    for (const auto& [link, target] : c.links) {
      ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(Path(link)).constData()),
                0);
    }
    ASSERT_TRUE(WriteFileAtomically(Path("Account.txt"), "new", FileAccess::kOwnerOnly));
    for (const auto& [link, target] : c.links) {
      EXPECT_EQ(QFile::symLinkTarget(Path(link)).toStdString(),
                QFileInfo(QDir(dir_.path()), target).absoluteFilePath().toStdString());
    }
    EXPECT_EQ(ReadFileBytes(Path("shared/Account.txt")), "new");
    EXPECT_EQ(ModeOf(Path("shared/Account.txt")), 0640u);
    EXPECT_EQ(QDir(Path("shared")).entryList(QDir::Files | QDir::System).join(' ').toStdString(),
              "Account.txt");

    SetMode(Path("shared/Account.txt"), 0444);
    EXPECT_FALSE(WriteFileAtomically(Path("Account.txt"), "newer"));
    SetMode(Path("shared/Account.txt"), 0640);
    EXPECT_EQ(ReadFileBytes(Path("Account.txt")), "new");
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(QFileInfo(Path(link)).isSymLink());
      ASSERT_TRUE(QFile::remove(Path(link)));
    }
  }
}

// A link to a file that is not there (a drive not mounted) is a file that cannot be read, not
// a free name: nothing replaces the link, and nothing is created where it points.
TEST_F(FileIoTest, LinkToNothingIsNotReplaced) {
  ASSERT_EQ(::symlink("gone/Account.txt", QFile::encodeName(Path("Account.txt")).constData()), 0);
  ASSERT_EQ(::symlink("Missing.txt", QFile::encodeName(Path("Other.txt")).constData()), 0);
  for (const QString& name : {QStringLiteral("Account.txt"), QStringLiteral("Other.txt")}) {
    EXPECT_EQ(ReadFileBytes(Path(name)), std::nullopt);
    for (const FileAccess access : {FileAccess::kKeepOrDefault, FileAccess::kOwnerOnly})
      EXPECT_FALSE(WriteFileAtomically(Path(name), "new", access));
    EXPECT_TRUE(QFileInfo(Path(name)).isSymLink());
  }
  EXPECT_EQ(QFile::symLinkTarget(Path("Account.txt")).toStdString(),
            Path("gone/Account.txt").toStdString());
  EXPECT_EQ(QDir(dir_.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                .join(' ')
                .toStdString(),
            "Account.txt Other.txt");
}

// A full disk: the write fails, the old file is whole, and no temporary file is left.
TEST_F(FileIoTest, FullDiskLeavesTheOldFile) {
  ScopedFullFolder full(dir_.path());
  if (!full.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  Touch("kept.txt", "as it was");
  ASSERT_TRUE(full.Fill());
  EXPECT_FALSE(WriteFileAtomically(Path("kept.txt"), std::string(100, 'n')));
  EXPECT_EQ(ReadFileBytes(Path("kept.txt")), "as it was");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"filler", "kept.txt"}));
  full.Free();
  EXPECT_TRUE(WriteFileAtomically(Path("kept.txt"), std::string(100, 'n')));
}

}  // namespace
