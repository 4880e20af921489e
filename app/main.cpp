#include <QApplication>
#include <QTimer>

#include "app/program_globals.h"
#include "automation/automation_cycle.h"
#include "automation/scheduling_timers.h"
#include "core/http_client.h"
#include "link/game_link.h"
#include "login/game_hand_over.h"
#include "platform/browser_engine.h"
#include "platform/wait_pumping.h"
#include "replies/reply_routes.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"
#include "ui/start_up.h"
#include "ui/widget_message_box.h"

int main(int argc, char** argv) {
  PrepareBrowserEngine();
  QApplication app(argc, argv);
  InstallWidgetMessageBoxes();
  InitGlobals();
  RegisterReplyDispatchers();
  InstallGameLinkCloseHandler();
  InstallGameLinkRoutines();
  InstallSchedulingTimers();
  InstallAutomation();
  InstallSettingsWindow();
  MainWindow window;
  window.show();
  QTimer::singleShot(0, &window, [&window] { OnMainWindowCreated(window); });
  const int code = app.exec();
  SetQuitting(true);
  EndHttpWorkers(3000);
  FreeGlobals();
  return code;
}
