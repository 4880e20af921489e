#pragma once
// Qt's own texts (the standard buttons of message boxes, the edit menus of text boxes, the login
// browser's menu) in Chinese, like every other text of the program, from the translations Qt
// keeps on the system (Debian's qt6-translations-l10n).
#include <QString>

// Installs Qt's Chinese translations into the application from Qt's translations folder.
// Without them Qt's texts stay English and the program runs as it is. False when none was found.
bool InstallQtTranslations();
// The same from another folder.
bool InstallQtTranslations(const QString& folder);
