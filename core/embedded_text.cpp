/*
 * Reads a named file from the Qt resource root ":/", giving its bytes, or empty when it cannot be
 * opened.
 */
#include "core/embedded_text.h"

#include <QFile>
#include <QString>

std::string ReadEmbeddedText(std::string_view name) {
  QFile f(QStringLiteral(":/") +
          QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (!f.open(QIODevice::ReadOnly)) return std::string();
  const QByteArray data = f.readAll();
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}
