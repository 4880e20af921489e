#include "platform/file_io.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTempInfix[] = ".tmp-";

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The pid in "<name>.tmp-<pid>", or 0 when entry is no temporary file of name.
pid_t TempFilePid(std::string_view entry, std::string_view name) {
  if (entry.size() <= name.size() + sizeof kTempInfix - 1 || entry.substr(0, name.size()) != name)
    return 0;
  entry.remove_prefix(name.size());
  if (entry.substr(0, sizeof kTempInfix - 1) != kTempInfix) return 0;
  entry.remove_prefix(sizeof kTempInfix - 1);
  if (entry.size() > 9) return 0;  // beyond any pid
  pid_t pid = 0;
  for (char c : entry) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// A save killed between creating its temporary file and the rename leaves the file behind, as
// big as the content. Only a file whose process is gone is removed: a live one may be in the
// middle of its own save (EPERM means it lives under another user).
bool LeftByDeadProcess(pid_t pid) {
  return pid > 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH;
}

void RemoveDeadTempFiles(const QString& path) {
  const QFileInfo info(path);
  const QByteArray folder = QFile::encodeName(info.absolutePath());
  const QByteArray name = QFile::encodeName(info.fileName());
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = TempFilePid(entry->d_name, std::string_view(name.constData(), name.size()));
    if (LeftByDeadProcess(pid)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// The file a write replaces: path itself, or the final target when path is a symbolic link (a
// file kept in a synced or shared folder), so that the link stays. Empty, with errno set, for a
// link to nothing (a drive not mounted): that is a file that cannot be read, not a free name.
QByteArray FileToReplace(const QString& path) {
  QByteArray name = QFile::encodeName(path);
  struct stat entry {};
  if (::lstat(name.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return name;
  char* resolved = ::realpath(name.constData(), nullptr);
  if (!resolved) return {};
  name = resolved;
  ::free(resolved);
  return name;
}

}  // namespace

std::optional<std::string> ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

bool WriteFileAtomically(const QString& path, std::string_view bytes, FileAccess access) {
  const QByteArray target = FileToReplace(path);
  if (target.isEmpty()) return false;
  mode_t mode = access == FileAccess::kOwnerOnly ? 0600 : 0666;
  bool set_mode = access == FileAccess::kOwnerOnly;
  struct stat old {};
  if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
    // A rename would replace it whatever its mode says; root could even write it in place.
    if ((old.st_mode & 0222) == 0) {
      errno = EACCES;
      return false;
    }
    mode = old.st_mode & 07777;
    set_mode = true;
  }
  RemoveDeadTempFiles(QFile::decodeName(target));
  QByteArray temp = target + kTempInfix + QByteArray::number(static_cast<qint64>(::getpid()));
  int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // open() applies the umask; the old file's own bits and owner-only are set exactly.
  bool ok = !set_mode || ::fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.constData(), target.constData()) == 0;
  if (!ok) ::unlink(temp.constData());
  return ok;
}

bool AppendToFile(const QString& path, std::string_view bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  return written == static_cast<qint64>(bytes.size());
}

void RemoveDeadTempFilesIn(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  DIR* dir = ::opendir(path.constData());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    const size_t infix = name.rfind(kTempInfix);
    if (infix == 0 || infix == std::string_view::npos) continue;
    if (LeftByDeadProcess(TempFilePid(name, name.substr(0, infix)))) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}
