#pragma once
// The program's one cookie store: every HTTP worker that sends no cookie text of its own reads
// and fills it, the logins read single cookies from it, and the login browser copies cookies
// both ways. It lives in memory for the run only.
#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct Cookie {
  std::string domain;     // host name, no leading dot
  bool host_only = true;  // false: sent to the domain's sub-hosts as well
  std::string path = "/";
  bool secure = false;
  bool http_only = false;
  int64_t expires = 0;  // Unix seconds; 0 for a cookie of the session
  std::string name;
  std::string value;
};

class CookieStore {
 public:
  CookieStore();
  ~CookieStore();
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  // Every cookie that has not expired.
  std::vector<Cookie> AllCookies() const;
  // The cookies a browser would send to `url` (domain, path, secure and expiry rules), longest
  // path first.
  std::vector<Cookie> CookiesForUrl(std::string_view url) const;
  // Adds or replaces the cookie of the same domain, path and name; an expiry in the past
  // removes it. False when the cookie cannot be stored (no name or domain, or a tab or line
  // break in a field).
  bool SetCookie(const Cookie& cookie);
  void Clear();

  // Makes the handle send this store's cookies and keep the cookies of every response it gets.
  void AttachTo(CURL* easy);

 private:
  static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
  static void Unlock(CURL* handle, curl_lock_data data, void* self);
  bool Command(const std::string& command);

  CURLSH* share_ = nullptr;
  // The handle through which the store itself lists and sets cookies.
  CURL* control_ = nullptr;
  mutable std::mutex control_mutex_;
  std::unique_ptr<std::mutex[]> locks_;
};

// The store that HTTP requests share. Workers hold their own reference, so a worker that is
// still running when the program ends never uses a released store.
std::shared_ptr<CookieStore> SystemCookieStore();
