#pragma once
// Program-wide values: versions, the game and portal codes, the maker's addresses, the hosting
// client's link and key, and the hot-key state. Start-up fills most of them.
#include <cstdint>
#include <string>

struct AppRecord {
  std::string download_url;    // the maker's download page, named in the new-version message
  std::string service_url;     // the maker's web service
  std::string game_code;       // sent to the maker's service and the hosting server
  std::string version;         // this program's version text
  std::string latest_version;  // from the update check; "未知" when its answer was unusable
  std::string portal_app_id;   // the game's application id on the QQ portals
  std::string hosting_key;     // key of the inner cipher layer of hosting messages
  int32_t hosting_connected = 0;
  std::string hosting_host;
  int32_t hosting_port = 0;
  int32_t hotkey_index = 0;    // 0 none, n = function key Fn
  int32_t hotkey_id = 0;       // id of the registered hot key, 0 while none is registered
  int32_t hide_tray_icon = 0;  // 1: no tray icon while the hot key keeps the window hidden
  // 1 once this run took the three above from a settings file or the hot-key button; until then
  // they are no one's choice, and a save leaves the file's own.
  int32_t hotkey_set = 0;
  std::string ad_kind;         // sent with the advertisement request
};

extern AppRecord g_app;
