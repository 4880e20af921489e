#pragma once
// The program's global records as a whole: InitGlobals makes every one of them empty before the
// main window exists, FreeGlobals lets them go when the program ends. The records themselves
// are declared beside their owners (g_sessions in core/account_list.h, g_app in
// core/app_record.h, ...); the plain values below have no other home.
#include <cstdint>
#include <string>
#include <vector>

// Advertisement lines fetched from the maker's service, and the one the ticker shows (1-based,
// 0 before the first).
extern std::vector<std::string> g_ad_lines;
extern int32_t g_ad_index;
// 1 while a web login runs in the login browser.
extern int32_t g_web_login_busy;
// The QQ number the login browser logs in with, and the address of the page it opened last.
extern std::string g_browser_qq;
extern std::string g_browser_popup_url;
// Bytes received on the hosting link and not yet taken as frames.
extern std::string g_hosting_buffer;

void InitGlobals();
// Releases every session with all its members (its game socket goes with it, unsignalled), then
// the other records. Nothing is sent; nothing is logged.
void FreeGlobals();
