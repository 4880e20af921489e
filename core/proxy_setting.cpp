/*
 * Stores the run's proxy setting under a mutex, copied whole by each Get and Set.
 */
#include "core/proxy_setting.h"

SharedProxySetting g_proxy;

ProxySetting SharedProxySetting::Get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return setting_;
}

ProxySetting RequestProxy(ProxySetting setting) {
  if (setting.user.empty()) setting.password.clear();
  return setting;
}

void SharedProxySetting::Set(const ProxySetting& setting) {
  std::lock_guard<std::mutex> lock(mutex_);
  setting_ = setting;
}
