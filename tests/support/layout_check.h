#pragma once
// Checks that a window shows every control whole: walks the visible widgets of a window (every
// page of every tab widget in turn) and lists what does not fit, one line each, as
// "window/page/widget: what".
//
//  - a widget lies inside its parent's contents (for a group box: below its title, inside its
//    frame);
//  - no two sibling widgets overlap (a group box's title and its children excepted);
//  - a label, check box, radio button or push button shows its whole text (a check or radio
//    button with its indicator);
//  - a combo box is at least as wide as its longest item and its arrow;
//  - a tab bar shows every tab, without scroll buttons;
//  - a tool bar shows every button, none behind its extension;
//  - a caption just left of an edit, combo or spin box has the middle of the box on one of its
//    lines.
#include <QString>
#include <QStringList>

class QWidget;

// The findings for `window` and everything in it; `where` names the window in each line.
// Widgets named in `overlays` float over their siblings on purpose; their own contents are
// checked all the same.
QStringList LayoutFindings(QWidget* window, const QString& where,
                           const QStringList& overlays = {});

// The font family that scripts/setup installs for the windows' texts.
inline constexpr char16_t kSetupFontFamily[] = u"WenQuanYi Micro Hei";
// Makes `family` the application's font at the default size; false when it is not installed.
bool UseFontFamily(const QString& family);
