#pragma once
// Where the portals are: their host names and fixed values, read from the program settings file
// (core/program_settings.h) with built-in defaults. A host may carry a port ("host:8080").
// Sections and keys:
//   [QQ空间]  CheckHost CaptchaHost LoginHost ZoneHost AppFrameHost OpenGameHost OpenGameDomain
//             ZoneQQ (the QQ number whose zone page the login names)
//             AppHost LoginSuccessHost (the login browser's application and login-success pages)
//   [QQ校友]  CheckHost CaptchaHost LoginHost AppsHost HomeHost AppFrameHost OpenGameHost
//             OpenGameDomain PassportHost (the login browser's QQ login page)
//   [网页窗口] StartPage HomePage SearchPage (the login browser's own pages)
//   [要玩网]  MemberHost HomeHost GameHost GameDomain ServerListUser ServerListPassword
//   [37wan]   GameHost
#include <string>

struct QqPortalSettings {
  bool pengyou = false;  // QQ校友; QQ空间 otherwise
  std::string check_host;
  std::string captcha_host;
  std::string login_host;
  std::string apps_host;       // QQ校友 only
  std::string home_host;       // QQ校友 only
  std::string zone_host;       // QQ空间 only
  std::string zone_qq_number;  // QQ空间 only
  std::string app_frame_host;
  std::string open_game_host;
  std::string open_game_domain;  // the server list lives at "app" + appid + "." + this
  std::string app_host;            // QQ空间 only: its application pages
  std::string login_success_host;  // QQ空间 only: the page its login ends on
  std::string passport_host;       // QQ校友 only: its QQ login page
};

struct LoginBrowserPages {
  std::string start_page;  // opened first, after a refused QQ number, and by "论坛"
  std::string home_page;
  std::string search_page;
};

struct YaowanSettings {
  std::string member_host;
  std::string home_host;
  std::string game_host;    // server list and logout
  std::string game_domain;  // the domain the game's servers are named under
  // The portal member account with which the server list is read.
  std::string server_list_user;
  std::string server_list_password;
};

QqPortalSettings QzoneSettings();
QqPortalSettings PengyouSettings();
YaowanSettings YaowanPortalSettings();
std::string Wan37GameHost();
LoginBrowserPages LoginBrowserPageSettings();
// The two hosts the login browser checks on every navigation, read without the rest.
std::string QzoneLoginSuccessHost();
std::string PengyouPassportHost();
