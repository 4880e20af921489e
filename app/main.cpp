#include <QApplication>
#include <QTimer>

#include "app/program_globals.h"
#include "app/program_start.h"
#include "core/http_client.h"
#include "platform/browser_engine.h"
#include "platform/wait_pumping.h"
#include "ui/main_window.h"
#include "ui/start_up.h"

namespace {

// How long the exit waits for the fibers to unwind; each wait returns at once once quitting
// is set, so they end within a few passes of the event loop.
constexpr int kFibersEndMs = 5000;

// The one way out, whatever asks for it: quitting is set first, so every wait returns at once
// and its fiber unwinds, and no wait runs on while the window goes.
void BeginExit() { SetQuitting(true); }

}  // namespace

int main(int argc, char** argv) {
  PrepareBrowserEngine();
  QApplication app(argc, argv);
  if (!StartProgram()) return 1;
  MainWindow window;
  window.show();
  QTimer::singleShot(0, &window, [&window] { OnMainWindowCreated(window); });
  QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, &BeginExit);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, &BeginExit);
  const int code = app.exec();
  BeginExit();
  WaitForFibersToEnd(kFibersEndMs);
  EndHttpWorkers(3000);
  FreeGlobals();
  return code;
}
