#include "app/program_start.h"

#include <QApplication>

#include "app/program_globals.h"
#include "automation/automation_cycle.h"
#include "automation/scheduling_timers.h"
#include "link/game_link.h"
#include "login/game_hand_over.h"
#include "platform/file_io.h"
#include "platform/qt_translations.h"
#include "platform/run_directory.h"
#include "replies/reply_routes.h"
#include "ui/about_window.h"
#include "ui/debug_tool_window.h"
#include "ui/program_icon.h"
#include "ui/settings_window.h"
#include "ui/widget_message_box.h"

bool StartProgram() {
  // Before the first box, so that its buttons read as every other text of the program.
  InstallQtTranslations();
  QApplication::setWindowIcon(ProgramIcon());
  InstallWidgetMessageBoxes();
  if (!HoldRunDirectory()) return false;
  // Only now: a live program's save may be under way until the folder is ours.
  RemoveDeadTempFilesIn(RunDirectory());
  RemoveDeadTempFilesIn(RunDirPath({"脚本"}));
  InitGlobals();
  RegisterReplyDispatchers();
  InstallGameLinkCloseHandler();
  InstallGameLinkRoutines();
  InstallSchedulingTimers();
  InstallAutomation();
  InstallSettingsWindow();
  InstallAboutWindow();
  InstallDebugWindow();
  return true;
}
