#include <QApplication>

#include "core/http_client.h"
#include "platform/wait_pumping.h"
#include "ui/main_window.h"
#include "ui/widget_message_box.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallWidgetMessageBoxes();
  MainWindow window;
  window.show();
  const int code = app.exec();
  SetQuitting(true);
  EndHttpWorkers(3000);
  return code;
}
