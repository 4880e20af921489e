#pragma once
// The login browser's side of a login: the user logs in on the portal's own page, and the
// account comes online from the game's application page the browser reaches. The window
// (login/login_browser_window.h) feeds the browser's addresses and the page's HTML in here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// 1 while a web login runs in the login browser.
extern int32_t g_web_login_busy;
// The QQ number the login browser logs in with, and the address of the page it opened last.
extern std::string g_browser_qq;
extern std::string g_browser_popup_url;

// ".app" + the portal application id + ".": an address that holds it at byte 1 or later names
// the game's application page.
bool NamesGameAppPage(std::string_view address);

// What the browser does with an address it is about to open: forgets the QQ number on the
// portals' login pages, and takes it from the portal's jump address. 1 when the QQ number taken
// is listed already: the caller refuses the navigation and says so; else 0.
int32_t NoteBrowserAddress(std::string_view address);

// 1 when a row of the account list shows exactly this account key.
int32_t IsQqAlreadyListed(std::string_view qq);

// The game frame's address in a page ("&amp;" read as "&"), empty when there is none.
std::string GameFrameAddress(std::string_view page);
// "http://" + the host part of a game address up to and including its first "/" ("http://"
// alone when it has none).
std::string GameBaseAddress(std::string_view game_url);

// The toolbar's direct links to the game's application page on the two QQ portals.
std::string QzoneAppPageAddress();
std::string PengyouAppPageAddress();

// What a running web login shows the user.
struct WebLoginView {
  std::function<void(const std::string&)> show_progress;  // replaces the text before
  std::function<void()> hide_notice;
};

// The game steps of a web login on the HTML of the page the browser shows: follows the game
// frame, takes over the browser's cookies, lists, connects and logs in a session for
// g_browser_qq and loads its data. 1 when the account came online; 0 when another web login
// runs, the page is no game page, or a step failed.
int32_t WebLoginFromPage(std::string page_html, const WebLoginView& view);
