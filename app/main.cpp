#include <QApplication>

#include "ui/main_window.h"
#include "ui/widget_message_box.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallWidgetMessageBoxes();
  MainWindow window;
  window.show();
  return app.exec();
}
