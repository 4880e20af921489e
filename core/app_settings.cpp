/*
 * Reads the service settings, each with an empty default, and copies them with two fixed values
 * into g_app at start-up.
 */
#include "core/app_settings.h"

#include <string_view>

#include "core/app_record.h"
#include "core/program_settings.h"

namespace {

std::string AppSetting(std::string_view key) {
  return ProgramSetting(kAppSettingsSection, key, "");
}

}  // namespace

std::string ServiceUrlSetting() { return AppSetting("服务地址"); }
std::string DownloadSiteSetting() { return AppSetting("下载站点"); }
std::string HostingKeySetting() { return AppSetting("托管密钥"); }
std::string AdKindSetting() { return AppSetting("广告类别"); }

void FillAppRecord() {
  g_app.portal_app_id = "100616996";
  g_app.game_code = "Vuze";
  g_app.hosting_key = HostingKeySetting();
  g_app.service_url = ServiceUrlSetting();
  const std::string site = DownloadSiteSetting();
  // The page exists only with a site: site S gives S + "login_goto.php?soft=Vuze", and an empty
  // site leaves the address empty.
  g_app.download_url = site.empty() ? "" : site + "login_goto.php?soft=" + g_app.game_code;
  g_app.ad_kind = AdKindSetting();
}
