#include "platform/run_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
  QString dir = data + QStringLiteral("/velmora");
  QDir().mkpath(dir);
  return dir;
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

QString RunDirPath(std::initializer_list<std::string_view> names) {
  QString path = RunDirectory();
  for (std::string_view name : names) path += u'/' + FileNameFromText(name);
  return path;
}
