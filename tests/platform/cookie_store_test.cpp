/*
 * Exercises CookieStore. SetCookie stores, replaces or removes a cookie keyed by domain, path and
 * name, and CookiesForUrl picks the cookies a browser would send to a URL. AllCookies lists the
 * store and Clear empties it. The matching test covers host-only and domain cookies, path
 * prefixes, secure cookies on https and case-insensitive hosts. Later tests cover replacement,
 * expiry, refusal of tabs and line breaks, and use from eight threads at once.
 */
#include "platform/cookie_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fields not set here keep Cookie's defaults; host_only true limits a cookie to its exact host, as
// the www_only and host_root cases show.
Cookie Make(const char* domain, const char* path, const char* name, const char* value,
            bool host_only = true, bool secure = false) {
  Cookie c;
  c.domain = domain;
  c.path = path;
  c.name = name;
  c.value = value;
  c.host_only = host_only;
  c.secure = secure;
  return c;
}

std::vector<std::string> Names(const std::vector<Cookie>& cookies) {
  std::vector<std::string> names;
  for (const Cookie& c : cookies) names.push_back(c.name);
  return names;
}

}  // namespace

struct MatchCase {
  const char* url;
  std::vector<std::string> names;  // in the order a browser sends them
};

TEST(CookieStore, MatchesLikeBrowsers) {
  CookieStore store;
  ASSERT_TRUE(store.SetCookie(Make("example.com", "/", "host_root", "1")));
  ASSERT_TRUE(store.SetCookie(Make("example.com", "/", "domain_root", "2", false)));
  ASSERT_TRUE(store.SetCookie(Make("example.com", "/app", "app", "3")));
  ASSERT_TRUE(store.SetCookie(Make("example.com", "/app/", "app_slash", "4")));
  ASSERT_TRUE(store.SetCookie(Make("example.com", "/", "secure", "5", true, true)));
  ASSERT_TRUE(store.SetCookie(Make("www.example.com", "/", "www_only", "6")));
  const MatchCase cases[] = {
      {"http://example.com/", {"host_root", "domain_root"}},
      {"http://EXAMPLE.com/app", {"app", "host_root", "domain_root"}},
      {"http://example.com/app/x", {"app_slash", "app", "host_root", "domain_root"}},
      {"http://example.com/application", {"host_root", "domain_root"}},  // not a path of /app
      {"https://example.com/", {"host_root", "domain_root", "secure"}},
      {"http://www.example.com/app", {"domain_root", "www_only"}},
      {"http://deep.www.example.com/", {"domain_root"}},
      {"http://badexample.com/", {}},
      {"http://example.com.evil.cn/", {}},
  };
  for (const MatchCase& c : cases) {
    std::vector<std::string> got = Names(store.CookiesForUrl(c.url));
    // Equal paths may come in any order; longer paths always first.
    std::vector<std::string> want = c.names;
    // Finding a path by name works only because every name in this store is unique.
    auto path_of = [&](const std::string& name) {
      for (const Cookie& k : store.AllCookies()) {
        if (k.name == name) return k.path.size();
      }
      return size_t{0};
    };
    for (size_t i = 1; i < got.size(); ++i)
      EXPECT_GE(path_of(got[i - 1]), path_of(got[i])) << c.url;
    // Sorting both sides compares them as sets, since the length order was checked above.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.url;
  }
}

TEST(CookieStore, SetReplacesListsAndRemoves) {
  CookieStore store;
  // host_only false makes this a domain cookie, and the checks below confirm the flag survives
  // replacement.
  Cookie c = Make("portal.cn", "/", "sid", "old", false);
  c.http_only = true;
  c.expires = std::time(nullptr) + 3600;
  ASSERT_TRUE(store.SetCookie(c));
  c.value = "new";
  // Same domain, path and name as before, so this replaces the cookie instead of adding a second
  // one.
  ASSERT_TRUE(store.SetCookie(c));
  std::vector<Cookie> all = store.AllCookies();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].domain, "portal.cn");
  EXPECT_FALSE(all[0].host_only);
  EXPECT_EQ(all[0].path, "/");
  EXPECT_TRUE(all[0].http_only);
  EXPECT_FALSE(all[0].secure);
  EXPECT_EQ(all[0].expires, c.expires);
  EXPECT_EQ(all[0].name, "sid");
  EXPECT_EQ(all[0].value, "new");

  // Same name on another path is another cookie; an expiry in the past removes one.
  ASSERT_TRUE(store.SetCookie(Make("portal.cn", "/x", "sid", "other")));
  EXPECT_EQ(store.AllCookies().size(), 2u);
  // An expiry of 1000 seconds after the epoch lies in the past, so this set removes the / cookie
  // and leaves the /x one.
  c.expires = 1000;
  ASSERT_TRUE(store.SetCookie(c));
  all = store.AllCookies();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].value, "other");

  store.Clear();
  EXPECT_TRUE(store.AllCookies().empty());
}

TEST(CookieStore, RefusesWhatCannotBeStored) {
  CookieStore store;
  EXPECT_FALSE(store.SetCookie(Make("", "/", "a", "1")));
  EXPECT_FALSE(store.SetCookie(Make("a.cn", "/", "", "1")));
  // A value holding a line break is refused; here the text after it is shaped like a further
  // cookie-file line.
  EXPECT_FALSE(store.SetCookie(Make("a.cn", "/", "a", "1\n#HttpOnly_b.cn\tFALSE")));
  EXPECT_FALSE(store.SetCookie(Make("a.cn", "/", "a\tb", "1")));
  EXPECT_TRUE(store.AllCookies().empty());
  // An empty value is a cookie all the same.
  EXPECT_TRUE(store.SetCookie(Make("a.cn", "", "empty", "")));
  ASSERT_EQ(store.AllCookies().size(), 1u);
  EXPECT_EQ(store.AllCookies()[0].path, "/");
}

TEST(CookieStore, ManyThreadsAtOnce) {
  CookieStore store;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&store, t] {
      for (int i = 0; i < 50; ++i) {
        std::string name = "c" + std::to_string(t) + "_" + std::to_string(i);
        store.SetCookie(Make("load.cn", "/", name.c_str(), "v"));
        store.CookiesForUrl("http://load.cn/");
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // Eight threads times 50 distinct names gives 400; any update lost under contention would show
  // as a lower count.
  EXPECT_EQ(store.AllCookies().size(), 400u);
}
