#include <QApplication>
#include <QTimer>

#include "core/http_client.h"
#include "core/program_globals.h"
#include "core/scheduling_timers.h"
#include "login/game_hand_over.h"
#include "platform/browser_engine.h"
#include "platform/wait_pumping.h"
#include "ui/main_window.h"
#include "ui/start_up.h"
#include "ui/widget_message_box.h"

int main(int argc, char** argv) {
  PrepareBrowserEngine();
  QApplication app(argc, argv);
  InstallWidgetMessageBoxes();
  InitGlobals();
  InstallGameLinkRoutines();
  InstallSchedulingTimers();
  MainWindow window;
  window.show();
  QTimer::singleShot(0, &window, [&window] { OnMainWindowCreated(window); });
  const int code = app.exec();
  SetQuitting(true);
  EndHttpWorkers(3000);
  FreeGlobals();
  return code;
}
