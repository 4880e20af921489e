#include "platform/file_io.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

}  // namespace

std::optional<std::string> ReadFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

bool WriteFileAtomically(const QString& path, std::string_view bytes, FileAccess access) {
  const QByteArray target = QFile::encodeName(path);
  mode_t mode = 0666;
  struct stat old {};
  if (access == FileAccess::kOwnerOnly) {
    mode = 0600;
  } else if (::stat(target.constData(), &old) == 0) {
    mode = old.st_mode & 07777;
  }
  QByteArray temp = target + ".tmp-" + QByteArray::number(static_cast<qint64>(::getpid()));
  int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // open() applies the umask; an existing file's own bits and owner-only are set exactly.
  bool ok = (access == FileAccess::kKeepOrDefault && mode == 0666) || ::fchmod(fd, mode) == 0;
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
