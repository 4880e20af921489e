#include "platform/run_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

#include <vector>

#include "platform/gbk_text.h"
#include "platform/text_codec.h"

QString RunDirectory() {
  QString home = qEnvironmentVariable("VELMORA_HOME");
  if (!home.isEmpty()) return QDir(home).absolutePath();
  if (QCoreApplication::instance()) {
    QString own = QCoreApplication::applicationDirPath();
    if (!own.isEmpty() && QFileInfo(own).isWritable()) return own;
  }
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
  return data + QStringLiteral("/velmora");
}

bool MakeRunDirectory() {
  const QString dir = RunDirectory();
  return QFileInfo(dir).isDir() || QDir().mkpath(dir);
}

QString FileNameFromText(std::string_view name) {
  QString out = TextToQString(name);
  for (QChar& c : out) {
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
  }
  if (out.isEmpty() || out == QStringLiteral(".") || out == QStringLiteral("..")) {
    out = QString(out.size() + 1, u'_');
  }
  return out;
}

std::string FitFileName(std::string_view head, std::string_view middle, std::string_view tail) {
  auto utf8_bytes = [](std::string_view text) { return FileNameFromText(text).toUtf8().size(); };
  auto join = [&](std::string_view kept) {
    std::string name(head);
    name.append(kept).append(tail);
    return name;
  };
  std::string whole = join(middle);
  if (utf8_bytes(whole) <= kMaxFileNameBytes) return whole;

  // Character by character, so that a cut never falls inside one.
  qsizetype room = kMaxFileNameBytes - utf8_bytes(join({}));
  std::vector<size_t> ends;
  size_t end = 0;
  while (end < middle.size()) {
    const size_t n = GbkCharLength(middle, end);
    const qsizetype bytes = TextToQString(middle.substr(end, n)).toUtf8().size();
    if (bytes > room) break;
    room -= bytes;
    end += n;
    ends.push_back(end);
  }
  // A character may convert otherwise beside its neighbours; the whole name has the last word.
  std::string name = join(middle.substr(0, end));
  while (!ends.empty() && utf8_bytes(name) > kMaxFileNameBytes) {
    ends.pop_back();
    name = join(middle.substr(0, ends.empty() ? 0 : ends.back()));
  }
  return name;
}

QString RunDirPath(std::initializer_list<std::string_view> names) {
  QString path = RunDirectory();
  for (std::string_view name : names) path += u'/' + FileNameFromText(name);
  return path;
}

RunDirectoryLock::RunDirectoryLock() {
  const QString dir = RunDirectory();
  MakeRunDirectory();
  lock_ = std::make_unique<QLockFile>(dir + u'/' + QLatin1String(kRunDirectoryLockName));
  // Only a program that is gone lets go: the lock of one that has run for days still holds.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return;
  switch (lock_->error()) {
    case QLockFile::LockFailedError:
      outcome_ = Outcome::kHeldElsewhere;
      return;
    case QLockFile::PermissionError: {
      // Refused for want of rights, or a read-only file system; read-only only when what is
      // in the folder can still be read.
      const QByteArray dir = QFile::encodeName(RunDirectory());
      outcome_ = ::access(dir.constData(), W_OK) != 0 && ::access(dir.constData(), R_OK | X_OK) == 0
                     ? Outcome::kReadOnlyFolder
                     : Outcome::kFailed;
      return;
    }
    default:
      outcome_ = Outcome::kFailed;
  }
}

RunDirectoryLock::~RunDirectoryLock() = default;
