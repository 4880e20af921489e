#pragma once
// The widths controls need to show their whole text at the font they have.
class QComboBox;
class QWidget;

// The longest item with the box's arrow and frame.
int ComboBoxWidthFor(const QComboBox& combo);
// A label, check box, radio button, push button or combo box: its whole text; anything else 0.
int TextWidthFor(QWidget& widget);
