#pragma once
// The addresses and the key that start-up puts into the application record (g_app). They are
// settings of the program settings file "Velmora.ini" in the run directory, section "服务":
//   服务地址   the maker's web service (update check, advertisements); empty: no service calls
//   下载站点   the maker's download site, ending in "/"; the new-version message names its
//              download page, this site + "login_goto.php?soft=" + the game code (no page and
//              no address in the message while the site is empty)
//   广告类别   the advertisement kind that the advertisement request sends
//   托管密钥   key of the inner cipher layer of the hosting messages
// Every one defaults to empty. A missing file or key reads as its default.
#include <string>

inline constexpr char kAppSettingsSection[] = "服务";

std::string ServiceUrlSetting();
std::string DownloadSiteSetting();
std::string HostingKeySetting();
std::string AdKindSetting();

// The values start-up gives the application record: the portal application id "100616996", the
// game code "Vuze", the hosting key, the service address, the download page address and the
// advertisement kind.
void FillAppRecord();
