#pragma once
// The run directory, where the program keeps its files (Account.txt, the folder "脚本", the
// logs, the game data file), and the names of the files in it.
//
// File names are texts of the system (GBK) like any other; the file system speaks UTF-8, so a
// name is converted when a path is built, and a user sees "脚本" in a file manager.
#include <QString>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

class QLockFile;

// $VELMORA_HOME when set; else the program's own folder when it is writable; else
// $XDG_DATA_HOME/velmora. Only the start (RunDirectoryLock) makes it: a folder removed while the
// program runs is not made again by a later write, which fails instead.
QString RunDirectory();

// Makes the run directory, with its parents, when it is missing. False when there is no folder
// there and none can be made (a regular file in the way, no rights).
bool MakeRunDirectory();

// One name of the system as one file-system name: converted to UTF-8, with "/", "\" and control
// characters replaced by "_", and "", "." and ".." made harmless, so it can never name a folder
// above the one it is joined to.
QString FileNameFromText(std::string_view name);

// The longest name of one folder entry, in bytes of UTF-8, as Linux file systems count it.
inline constexpr qsizetype kMaxFileNameBytes = 255;

// head + middle + tail, with as many whole characters cut off the end of middle as it takes for
// the name (as FileNameFromText makes it) to fit kMaxFileNameBytes; head and tail are kept whole.
std::string FitFileName(std::string_view head, std::string_view middle, std::string_view tail);

// The run directory joined with the given names, one per folder level, each passed through
// FileNameFromText; the path always stays inside the run directory.
QString RunDirPath(std::initializer_list<std::string_view> names);

// The lock file in the run directory that one running program holds.
inline constexpr char kRunDirectoryLockName[] = ".velmora.lock";

// One program per run directory: two programs on one folder would each write their own copy of
// what the other changed. The folder, made when missing, is held while the object lives. A lock
// left by a program that ended without letting go (killed, power lost) holds nothing.
class RunDirectoryLock {
 public:
  enum class Outcome {
    kHeld,
    // Another running program holds the folder: this one must write nothing there.
    kHeldElsewhere,
    // No file can be made in the folder, so no program can write over another's files there:
    // it is used without a lock.
    kReadOnlyFolder,
    // No lock, for any other reason (no folder, a full disk, no rights to read the folder):
    // two programs could run on it unseen.
    kFailed,
  };

  // Tries once, without waiting.
  RunDirectoryLock();
  ~RunDirectoryLock();
  RunDirectoryLock(const RunDirectoryLock&) = delete;
  RunDirectoryLock& operator=(const RunDirectoryLock&) = delete;

  Outcome outcome() const { return outcome_; }
  bool HeldElsewhere() const { return outcome_ == Outcome::kHeldElsewhere; }

 private:
  std::unique_ptr<QLockFile> lock_;
  Outcome outcome_ = Outcome::kHeld;
};
