/*
 * Keeps each child at a place given in the tab control's coordinates: Put records the child with
 * its place, and every move, resize or show of the page subtracts the page's current offset inside
 * the tab control again.
 */
#include "ui/design_page.h"

#include <QTabWidget>

void DesignPage::Put(QWidget* child, QRect place) {
  child->setParent(this);
  child->resize(place.size());
  placed_.push_back({child, place.topLeft()});
  Place();
}

void DesignPage::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  Place();
}

void DesignPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Place();
}

void DesignPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Place();
}

void DesignPage::Place() {
  const QPoint offset = tabs_.isAncestorOf(this) ? mapTo(&tabs_, QPoint(0, 0)) : QPoint(0, 0);
  for (const auto& [child, at] : placed_) child->move(at - offset);
}
