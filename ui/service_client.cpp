#include "ui/service_client.h"

#include "core/app_record.h"

std::vector<std::string> g_ad_lines;
int32_t g_ad_index = 0;

bool CheckForUpdate() {
  if (g_app.service_url.empty()) return true;
  // The request to the service comes with its client; until then the program goes on.
  return true;
}

void FetchAds() {
  if (g_app.service_url.empty()) return;
  // The request to the service comes with its client; until then there are no lines.
}
