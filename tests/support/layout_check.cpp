/*
 * Walks a window's widget tree depth first and appends one line per layout fault to a findings
 * list. A Walker holds references to the overlay names and to that list, and each visited widget
 * first has its own text measured. Leaf widgets stop there. A tab widget is walked page by page,
 * with each page made current so its geometry is settled. Any other container has its visible
 * children checked for fitting its contents, for overlapping each other and for lining up with
 * captions, and then each child is walked in turn.
 */
#include "tests/support/layout_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// How far right of its caption a box may start.
constexpr int kCaptionGap = 24;

// Formats a rectangle as "(x,y wxh)", for example "(10,20 30x40)".
QString Describe(const QRect& r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Prefers the object name. Otherwise it uses the class name plus at most 24 characters of the
// label, button or group box text, with line breaks written as \n so that each finding stays on
// one line.
QString NameOf(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName();
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
  if (auto* group = qobject_cast<const QGroupBox*>(w)) text = group->title();
  text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  QString name = QString::fromLatin1(w->metaObject()->className());
  if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text.left(24));
  return name;
}

// Widgets whose children are their own business: nothing of them is laid out by the window.
bool IsLeaf(const QWidget* w) {
  // QWebEngineView is matched by class name through inherits, so its header is not needed here.
  return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
         qobject_cast<const QTabBar*>(w) || qobject_cast<const QMenuBar*>(w) ||
         qobject_cast<const QToolBar*>(w) || qobject_cast<const QProgressBar*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) || w->inherits("QWebEngineView");
}

// Drops mnemonic ampersands but keeps an escaped one. "Save && &Quit" becomes "Save \x01 Quit" and
// then "Save & Quit".
QString ShownText(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
  return text;
}

// Width of the widest line when the text is split at line breaks. An empty text gives 0.
int LongestLine(const QFontMetrics& metrics, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

class Walker {
 public:
  Walker(const QStringList& overlays, QStringList& findings)
      : overlays_(overlays), findings_(findings) {}

  // Each widget's own text is checked before it is known to be a leaf, so labels and buttons are
  // measured even though their insides are not walked.
  void Walk(QWidget* w, const QString& path) {
    CheckOwnText(w, path);
    if (IsLeaf(w)) return;
    // A tab widget's own children (its bar and page stack) are not checked for overlap; only the
    // bar and each page are examined.
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      WalkTabs(tabs, path);
      return;
    }
    // Hidden widgets and children that are windows of their own are left out of every check below.
    QList<QWidget*> children;
    for (QObject* o : w->children()) {
      auto* child = qobject_cast<QWidget*>(o);
      if (child && !child->isWindow() && child->isVisible()) children << child;
    }
    const QRect contents = w->contentsRect();
    for (QWidget* child : children) {
      // A main window's own layout places its bars and central widget.
      if (w->inherits("QMainWindow")) break;
      // Both rectangles are in the parent's coordinates, so a child reaching even one pixel past
      // the contents rectangle is reported.
      if (!contents.contains(child->geometry()))
        Report(path + QLatin1Char('/') + NameOf(child),
               QStringLiteral("outside its parent's contents %1: %2")
                   .arg(Describe(contents), Describe(child->geometry())));
    }
    // Each unordered pair is tested once and reported under the earlier child. A pair is skipped
    // when either member is named in overlays.
    for (qsizetype i = 0; i < children.size(); ++i) {
      if (overlays_.contains(children[i]->objectName())) continue;
      for (qsizetype j = i + 1; j < children.size(); ++j) {
        if (overlays_.contains(children[j]->objectName())) continue;
        const QRect a = children[i]->geometry();
        const QRect b = children[j]->geometry();
        if (a.intersects(b))
          Report(path + QLatin1Char('/') + NameOf(children[i]),
                 QStringLiteral("overlaps %1 %2 by %3")
                     .arg(NameOf(children[j]), Describe(b), Describe(a.intersected(b))));
      }
    }
    for (QWidget* child : children) {
      if (IsBox(child)) CheckCaptionLine(child, children, path);
    }
    // The path grows by one name per level, e.g. "main/Settings/QGroupBox "Paths"/QLineEdit".
    for (QWidget* child : children) Walk(child, path + QLatin1Char('/') + NameOf(child));
  }

 private:
  void Report(const QString& where, const QString& what) {
    findings_ << where + QStringLiteral(": ") + what;
  }

  // Boxes are the widgets whose caption alignment is checked.
  static bool IsBox(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w);
  }

  // The caption of `box` is the label that ends just left of it, with nothing between them and
  // part of its height beside the box. The middle of the box lies on one of its written lines.
  void CheckCaptionLine(QWidget* box, const QList<QWidget*>& siblings, const QString& path) {
    const QRect b = box->geometry();
    // Beside means wholly left of the box and sharing at least one row with it. For a box spanning
    // rows 10 to 29, a label spanning 25 to 40 counts.
    const auto beside = [&b](const QRect& r) {
      return r.right() < b.left() && r.bottom() >= b.top() && r.top() <= b.bottom();
    };
    QLabel* caption = nullptr;
    for (QWidget* sibling : siblings) {
      auto* label = qobject_cast<QLabel*>(sibling);
      if (!label || label->text().isEmpty() || !beside(label->geometry())) continue;
      // QRect's right is the last pixel, so a label ending at 99 and a box starting at 124 have a
      // gap of 25, which is more than 24, and the label is not taken.
      if (b.left() - label->geometry().right() > kCaptionGap) continue;
      // Among the labels that qualify, the one ending furthest right wins.
      if (!caption || label->geometry().right() > caption->geometry().right()) caption = label;
    }
    // Wrapped and rich-text captions are not measured line by line here, so no alignment check is
    // made for them.
    if (!caption || caption->wordWrap() || caption->textFormat() == Qt::RichText ||
        (caption->textFormat() == Qt::AutoText && Qt::mightBeRichText(caption->text())))
      return;
    // Any other sibling that stands beside the box and right of the caption separates the two, and
    // the check is dropped.
    for (QWidget* sibling : siblings) {
      const QRect r = sibling->geometry();
      if (sibling != caption && beside(r) && r.left() > caption->geometry().right()) return;
    }
    const int middle = b.center().y();
    const QStringList lines = caption->text().split(QLatin1Char('\n'));
    // Where the label paints its lines: the painter's own layout, placed by the alignment. A
    // blank stands in an empty line, which a text may not end with.
    QStringList measured = lines;
    for (QString& line : measured) {
      if (line.isEmpty()) line = QStringLiteral(" ");
    }
    const QFontMetrics metrics = caption->fontMetrics();
    // Height of the first count lines laid out as one left-aligned block, so line i spans
    // height_of(i) to height_of(i+1) from the block's top. A count of 0 gives 0.
    const auto height_of = [&](qsizetype count) {
      if (count == 0) return 0;
      return metrics.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                  measured.first(count).join(QLatin1Char('\n')))
          .height();
    };
    // The area the label paints in: its contents rectangle shrunk by its margin on every side.
    const QRect room = caption->contentsRect().adjusted(caption->margin(), caption->margin(),
                                                        -caption->margin(), -caption->margin());
    const int block = height_of(lines.size());
    int top = room.top();
    if (caption->alignment() & Qt::AlignBottom)
      top = room.bottom() + 1 - block;
    else if (caption->alignment() & Qt::AlignVCenter)
      top = room.top() + (room.height() - block) / 2;
    // Adds the label's own top to move from label coordinates to the parent's, where the box's
    // middle is measured.
    top += caption->geometry().top();
    int nearest = -1;
    // Blank lines are skipped. If the middle falls inside a line, there is nothing to report.
    // Otherwise the nearest line's distance is kept: with a line from 20 to 36 and a middle at 40,
    // the distance is 40 - 36 + 1 = 5.
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (lines[i].trimmed().isEmpty()) continue;
      const int from = top + height_of(i);
      const int to = top + height_of(i + 1);
      if (middle >= from && middle < to) return;
      const int distance = middle < from ? from - middle : middle - to + 1;
      if (nearest < 0 || distance < nearest) nearest = distance;
    }
    if (nearest < 0) return;  // blanks only: no line to be on
    Report(path + QLatin1Char('/') + NameOf(box),
           QStringLiteral("off the lines of its caption %1 by %2 px")
               .arg(NameOf(caption))
               .arg(nearest));
  }

  // Reports a tab bar narrower than its size hint and any visible tool button inside it. It then
  // makes each page current in turn, letting events run so its layout is applied, walks it under
  // its tab text, and restores the page that was current.
  void WalkTabs(QTabWidget* tabs, const QString& path) {
    QTabBar* bar = tabs->tabBar();
    const QString bar_path = path + QStringLiteral("/tabs");
    if (bar->sizeHint().width() > bar->width())
      Report(bar_path, QStringLiteral("the tabs need %1 px, the bar has %2")
                           .arg(bar->sizeHint().width())
                           .arg(bar->width()));
    // Every visible tool button that is a child of the bar is taken as a scroll arrow, and one
    // report is enough.
    for (QToolButton* arrow : bar->findChildren<QToolButton*>()) {
      if (arrow->isVisible()) {
        Report(bar_path, QStringLiteral("scroll buttons shown"));
        break;
      }
    }
    const int kept = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QApplication::processEvents();
      QWidget* page = tabs->widget(i);
      const QString page_path = path + QLatin1Char('/') + tabs->tabText(i);
      Walk(page, page_path);
    }
    tabs->setCurrentIndex(kept);
    QApplication::processEvents();
  }

  // Measures what a widget needs for its own text. A word-wrapped label is compared by height for
  // its width. A rich label uses a text document's ideal width with no document margin, and a
  // plain label uses its widest line against the area inside its margin. Check and radio buttons,
  // push buttons and combo boxes ask the style for the size their text needs, and a tool bar must
  // show a visible widget for every visible, non-separator action.
  void CheckOwnText(QWidget* w, const QString& path) {
    const QFontMetrics metrics = w->fontMetrics();
    QStyle* style = w->style();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty()) return;
      const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                        -label->margin(), -label->margin());
      const bool rich = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
      if (label->wordWrap()) {
        if (label->heightForWidth(label->width()) > label->height())
          Report(path, QStringLiteral("the wrapped text needs %1 px of height, it has %2")
                           .arg(label->heightForWidth(label->width()))
                           .arg(label->height()));
        return;
      }
      int need = 0;
      if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        need = static_cast<int>(std::ceil(document.idealWidth()));
      } else {
        need = LongestLine(metrics, label->text());
      }
      if (need > room.width())
        Report(path, QStringLiteral("the text needs %1 px, it has %2").arg(need).arg(room.width()));
      return;
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      // Both classes derive from QAbstractButton, so the static cast is valid after the check
      // above.
      auto* button = static_cast<QAbstractButton*>(w);
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = button->text();
      const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
      const QSize text(metrics.horizontalAdvance(ShownText(button->text())), metrics.height());
      const int need =
          style->sizeFromContents(check ? QStyle::CT_CheckBox : QStyle::CT_RadioButton, &option,
                                  text, button)
              .width();
      if (need > button->width())
        Report(path, QStringLiteral("the indicator and text need %1 px, it has %2")
                         .arg(need)
                         .arg(button->width()));
      return;
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      if (button->text().isEmpty()) return;
      // The text width plus the style's button margin and a frame on each side.
      const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
      const int need = LongestLine(metrics, ShownText(button->text())) +
                       style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) + 2 * frame;
      if (need > button->width())
        Report(path, QStringLiteral("the text needs %1 px, it has %2").arg(need).arg(button->width()));
      return;
    }
    if (auto* bar = qobject_cast<QToolBar*>(w)) {
      for (QAction* action : bar->actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        const QWidget* button = bar->widgetForAction(action);
        // The wanted and actual bar widths are added to each finding to show how much room is
        // short.
        if (!button || !button->isVisible())
          Report(path, QStringLiteral("the button \"%1\" is left out (%2 px wanted, it has %3)")
                           .arg(action->text())
                           .arg(bar->sizeHint().width())
                           .arg(bar->width()));
      }
      return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
      int widest = 0;
      for (int i = 0; i < combo->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
      // No items, or only empty ones, leave nothing to fit.
      if (widest == 0) return;
      QStyleOptionComboBox option;
      option.initFrom(combo);
      option.editable = combo->isEditable();
      option.frame = combo->hasFrame();
      const int need =
          style->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()),
                                  combo)
              .width();
      if (need > combo->width())
        Report(path, QStringLiteral("the longest item and the arrow need %1 px, it has %2")
                         .arg(need)
                         .arg(combo->width()));
    }
  }

  // References only: the lists must outlive the Walker, which LayoutFindings ensures by keeping
  // both alive for the whole walk.
  const QStringList& overlays_;
  QStringList& findings_;
};

}  // namespace

// A new Walker per call fills a fresh list, so findings never carry over between calls.
QStringList LayoutFindings(QWidget* window, const QString& where, const QStringList& overlays) {
  QStringList findings;
  Walker(overlays, findings).Walk(window, where);
  return findings;
}

// Keeps the point size of the current application font and changes only the family. When the
// family is not installed, the font is left unchanged.
bool UseFontFamily(const QString& family) {
  if (!QFontDatabase::hasFamily(family)) return false;
  QFont font(family);
  font.setPointSizeF(QApplication::font().pointSizeF());
  QApplication::setFont(font);
  return true;
}
