/*
 * Works out how wide a control must be to show its full text. Labels, check boxes and radio
 * buttons give their size hint. Combo boxes measure their widest item and let the style add the
 * arrow and frame. Push buttons add margins to their text advance.
 */
#include "ui/text_width.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

int ComboBoxWidthFor(const QComboBox& combo) {
  int widest = 0;
  for (int i = 0; i < combo.count(); ++i)
    widest = std::max(widest, combo.fontMetrics().horizontalAdvance(combo.itemText(i)));
  // The option copies the box's editable and frame state so the style adds the right extra width
  // around the widest item at the font's line height.
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.editable = combo.isEditable();
  option.frame = combo.hasFrame();
  return combo.style()
      ->sizeFromContents(QStyle::CT_ComboBox, &option,
                         QSize(widest, combo.fontMetrics().height()), &combo)
      .width();
}

int TextWidthFor(QWidget& widget) {
  if (qobject_cast<QLabel*>(&widget) || qobject_cast<QCheckBox*>(&widget) ||
      qobject_cast<QRadioButton*>(&widget))
    return widget.sizeHint().width();
  if (auto* combo = qobject_cast<QComboBox*>(&widget)) return ComboBoxWidthFor(*combo);
  if (auto* button = qobject_cast<QPushButton*>(&widget)) {
    // The text and the button's margins; the style's least button width does not count.
    const QStyle* style = button->style();
    return button->fontMetrics().horizontalAdvance(button->text()) +
           style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  }
  return 0;
}
