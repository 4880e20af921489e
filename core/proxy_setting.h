#pragma once
// The user's HTTP proxy for the run: set in the proxy window, read by every request.
#include <mutex>
#include <string>

struct ProxySetting {
  std::string address;   // IP address, ":" and port; empty means direct requests
  std::string user;      // empty means no proxy authentication
  std::string password;  // only set together with a user
};

// Requests may start on a worker thread while the proxy window stores a new setting, so the
// setting is read and written whole, under a lock.
class SharedProxySetting {
 public:
  ProxySetting Get() const;
  void Set(const ProxySetting& setting);

 private:
  mutable std::mutex mutex_;
  ProxySetting setting_;
};

extern SharedProxySetting g_proxy;

// The setting as a request sends it: a password goes out only with a user.
ProxySetting RequestProxy(ProxySetting setting);
