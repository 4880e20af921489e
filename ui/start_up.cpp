/*
 * Finishes start-up once the main window exists. InitApplication fills the record, starts the ad
 * fetch, folds the ad group, fills the server box and loads the game data. Then the update check
 * decides whether the program ends or goes on to apply the skin and open the about window, if one
 * is installed.
 */
#include "ui/start_up.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QPointer>

#include <string>
#include <vector>

#include "core/app_record.h"
#include "core/app_settings.h"
#include "core/game_data.h"
#include "hosting/hosting_servers.h"
#include "platform/text_codec.h"
#include "platform/wait_pumping.h"
#include "ui/main_window.h"
#include "ui/service_client.h"
#include "ui/skin.h"

StartUpWindows g_start_up_windows;

namespace {

// Entry 0 stands for no server; server n is entry n with item data n.
void FillHostingServerBox(QComboBox& box) {
  const std::vector<std::string> names = ReadHostingServerNames();
  box.clear();
  // The prompt carries data 0, so a server's item data is its index in names plus one.
  box.addItem(QStringLiteral(u"请选择您的服务器"), 0);
  for (size_t i = 0; i < names.size(); ++i) {
    box.addItem(TextToQString(names[i]), static_cast<int>(i + 1));
  }
}

}  // namespace

void OnMainWindowCreated(MainWindow& window) {
  QPointer<MainWindow> guard(&window);
  window.hostingPanel()->raise();
  g_app.version = kVersionText;
  InitApplication(window);
  // The check waits for the service, and the window may close meanwhile.
  const bool go_on = CheckForUpdate(window);
  // The guard turns null if the window was destroyed during the wait.
  if (!guard || IsQuitting()) return;
  if (!go_on) {
    EndProgram();
    return;
  }
  ApplySkin(kSkinHue, kSkinSaturation, kSkinBrightness);
  if (auto about = g_start_up_windows.about) about(window);
}

void InitApplication(MainWindow& window) {
  FillAppRecord();
  StartFetchAdsThread(window);
  window.FoldAdGroup();
  FillHostingServerBox(*window.hostingServerBox());
  LoadGameData();
}
