#pragma once
// The second half of start-up, once the main window is on screen: the application record, the
// window's final layout, the hosting-server names, the protocol tables and the game data, the
// update check, the skin and the about window.
#include <functional>

class MainWindow;

inline constexpr char kVersionText[] = "1.11 build 1202";
// The skin start-up applies (ui/skin.h).
inline constexpr int kSkinHue = 0;
inline constexpr int kSkinSaturation = 180;
inline constexpr int kSkinBrightness = 0;

// Windows start-up opens that come with code of their own; start-up skips one not installed.
struct StartUpWindows {
  // Shown as a modal dialog owned by the main window; returns when the user closes it.
  std::function<void(MainWindow&)> about;
};
extern StartUpWindows g_start_up_windows;

// Runs once, after the main window is shown, in the event loop. When the update check finds
// that a newer version is required, it ends the program and the rest of start-up does not run.
void OnMainWindowCreated(MainWindow& window);

// The application record, the advertisement fetch, the layout, the hosting-server names, then
// the protocol tables and the game data file.
void InitApplication(MainWindow& window);
