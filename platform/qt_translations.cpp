/*
 * Loads Qt's Chinese catalogs from Qt's translations folder or a given one and installs each that
 * loads; true when at least one did.
 */
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

bool InstallQtTranslations() {
  return InstallQtTranslations(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool InstallQtTranslations(const QString& folder) {
  bool found = false;
  // The modules whose texts reach a user of the program.
  for (const char* catalog : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    // A catalog that fails to load is freed here by the unique_ptr; release hands a loaded one to
    // the application, its parent.
    if (!translator->load(QLatin1String(catalog), folder)) continue;
    QCoreApplication::installTranslator(translator.release());
    found = true;
  }
  return found;
}
