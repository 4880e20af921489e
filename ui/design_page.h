#pragma once
// A page of the main window's tab control whose controls keep the places the design gives them
// in the tab control, wherever the tab bar leaves the page.
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <utility>
#include <vector>

class QTabWidget;

class DesignPage : public QWidget {
 public:
  explicit DesignPage(QTabWidget& tabs) : tabs_(tabs) {}
  // Makes the page the child's parent and puts it at `place`, in the tab control's coordinates.
  void Put(QWidget* child, QRect place);

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Place();

  QTabWidget& tabs_;
  std::vector<std::pair<QWidget*, QPoint>> placed_;
};
