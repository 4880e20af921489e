/*
 * Builds the host and page settings of each portal. Every value is read through ProgramSetting
 * under that portal's section name, with a default held here. Each function fills a fresh struct,
 * and fields it does not set keep their struct defaults.
 */
#include "login/portal_settings.h"

#include "core/program_settings.h"

namespace {

constexpr char kQzone[] = "QQ空间";
constexpr char kPengyou[] = "QQ校友";
constexpr char kYaowan[] = "要玩网";
constexpr char k37wan[] = "37wan";
constexpr char kBrowser[] = "网页窗口";

}  // namespace

QqPortalSettings QzoneSettings() {
  QqPortalSettings s;
  // The QQ空间 fields are set here, while the QQ校友-only ones (apps_host, home_host, passport_host)
  // are left untouched.
  s.pengyou = false;
  s.check_host = ProgramSetting(kQzone, "CheckHost", "check.ptlogin2.qq.com");
  s.captcha_host = ProgramSetting(kQzone, "CaptchaHost", "captcha.qq.com");
  s.login_host = ProgramSetting(kQzone, "LoginHost", "ptlogin2.qq.com");
  s.zone_host = ProgramSetting(kQzone, "ZoneHost", "user.qzone.qq.com");
  s.zone_qq_number = ProgramSetting(kQzone, "ZoneQQ", "10000");
  s.app_frame_host = ProgramSetting(kQzone, "AppFrameHost", "appframe.qzone.qq.com");
  s.open_game_host = ProgramSetting(kQzone, "OpenGameHost", "app100616996.qzoneapp.com");
  s.open_game_domain = ProgramSetting(kQzone, "OpenGameDomain", "qzoneapp.com");
  s.app_host = ProgramSetting(kQzone, "AppHost", "rc.qzone.qq.com");
  // Read through the same function that other code calls directly, so both always agree on the key
  // and the default.
  s.login_success_host = QzoneLoginSuccessHost();
  return s;
}

QqPortalSettings PengyouSettings() {
  QqPortalSettings s;
  s.pengyou = true;
  s.check_host = ProgramSetting(kPengyou, "CheckHost", "check.ptlogin2.pengyou.com");
  s.captcha_host = ProgramSetting(kPengyou, "CaptchaHost", "captcha.pengyou.com");
  s.login_host = ProgramSetting(kPengyou, "LoginHost", "ptlogin2.pengyou.com");
  s.apps_host = ProgramSetting(kPengyou, "AppsHost", "apps.pengyou.com");
  s.home_host = ProgramSetting(kPengyou, "HomeHost", "www.pengyou.com");
  s.app_frame_host = ProgramSetting(kPengyou, "AppFrameHost", "appframe.pengyou.com");
  s.open_game_host = ProgramSetting(kPengyou, "OpenGameHost", "app100616996.pengyouapp.com");
  s.open_game_domain = ProgramSetting(kPengyou, "OpenGameDomain", "pengyouapp.com");
  // Shares its reader with the direct call, as login_success_host does above.
  s.passport_host = PengyouPassportHost();
  return s;
}

YaowanSettings YaowanPortalSettings() {
  YaowanSettings s;
  s.member_host = ProgramSetting(kYaowan, "MemberHost", "my.yaowan.com");
  s.home_host = ProgramSetting(kYaowan, "HomeHost", "www.yaowan.com");
  s.game_host = ProgramSetting(kYaowan, "GameHost", "dhsx.yaowan.com");
  s.game_domain = ProgramSetting(kYaowan, "GameDomain", "dhsx.yaowan.com");
  s.server_list_user = ProgramSetting(kYaowan, "ServerListUser", "getserver");
  s.server_list_password = ProgramSetting(kYaowan, "ServerListPassword", "580947");
  return s;
}

// Only the game host is configurable for 37wan.
std::string Wan37GameHost() { return ProgramSetting(k37wan, "GameHost", "dhsx.37wan.com"); }

LoginBrowserPages LoginBrowserPageSettings() {
  LoginBrowserPages pages;
  pages.start_page = ProgramSetting(kBrowser, "StartPage", "http://qzone.qq.com/");
  // The default is the start page as read, so setting only StartPage moves all three pages. With
  // StartPage set to another address and no HomePage or SearchPage, both of those follow it.
  pages.home_page = ProgramSetting(kBrowser, "HomePage", pages.start_page);
  pages.search_page = ProgramSetting(kBrowser, "SearchPage", pages.start_page);
  return pages;
}

std::string QzoneLoginSuccessHost() {
  return ProgramSetting(kQzone, "LoginSuccessHost", "qzs.qq.com");
}

std::string PengyouPassportHost() {
  return ProgramSetting(kPengyou, "PassportHost", "passport.pengyou.com");
}
