/*
 * Runs the program's HTTP client against loopback test servers, a real proxy program and a TLS
 * server, checking default headers, cookie handling with the shared store, redirects, bounded
 * bodies, time-outs, quitting, requests started during a wait, proxies and certificate checks.
 * Names given to SetHttpTestHosts reach the loopback servers; other names fail. Requests run on
 * workers that can outlive the call that started them, so the fixture resets the cookie store,
 * proxy, wait clock and quitting flag around each test and waits for every worker to end.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/http_client.h"
#include "core/proxy_setting.h"
#include "platform/cookie_store.h"
#include "platform/http_client.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/http_test_server.h"

namespace {

// The Accept value sent when the caller gives none.
constexpr char kAccept[] =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// Runs the wait clock fifty times faster than the wall clock.
class FastClock : public WaitClock {
 public:
  // Steady-clock milliseconds times 50, so a 90-second wait on this clock passes in about 1.8 real
  // seconds.
  int64_t NowMs() override {
    using namespace std::chrono;
    return 50 * duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

std::string Base64(const std::string& s) {
  return QByteArray::fromStdString(s).toBase64().toStdString();
}

// A port on loopback that nobody listens on right now.
int FreePort() {
  // Binding port zero lets the system pick an unused port; getsockname reads it back and the
  // socket closes so the server under test can bind it.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// True when a TCP connect to the loopback port succeeds, meaning something is listening.
bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

// A real server program (tinyproxy, openssl) run by the test on a loopback port.
class ExternalServer {
 public:
  // Asks the process to end, waits up to five seconds, then kills it, so no server outlives its
  // test.
  ~ExternalServer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(5000)) process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Starts the program in folder and polls the port every 20 ms up to 250 times, about five
  // seconds; gives false as soon as the process has exited or when the port never accepts.
  bool Start(const QString& program, const QStringList& arguments, const QString& folder,
             int port) {
    process_.setWorkingDirectory(folder);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, arguments);
    if (!process_.waitForStarted(5000)) return false;
    for (int i = 0; i < 250; ++i) {
      if (process_.state() == QProcess::NotRunning) return false;
      if (Accepts(port)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  QProcess process_;
};

// True only when the file opens and every byte is written.
bool WriteFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

class HttpClientE2e : public ::testing::Test {
 protected:
  // /echo answers "ok", and each test starts with an empty cookie store and no proxy.
  void SetUp() override {
    SystemCookieStore()->Clear();
    g_proxy.Set({});
    SetHttpTestHosts({"portal.test", "www.portal.test", "other.test"});
    server_.Handle("", "/echo",
                   [](const HttpTestRequest&) { return HttpTestResponse::Text("ok"); });
  }
  void TearDown() override {
    // The real clock and the quitting flag come back first, since either would change how long the
    // worker wait below takes.
    SetWaitClock(nullptr);
    SetQuitting(false);
    g_proxy.Set({});
    // Every HTTP worker must end within ten seconds, so none reaches the next test's server or
    // cookie store.
    EXPECT_TRUE(WaitPumpingUntil([] { return HttpWorkersRunning() == 0; }, 10000));
    SystemCookieStore()->Clear();
  }

  // The one request the server got since the last call.
  HttpTestRequest OnlyRequest() {
    std::vector<HttpTestRequest> got = server_.Requests();
    server_.ClearRequests();
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? HttpTestRequest{} : got.front();
  }

  HttpTestServer server_;
};

struct HeaderCase {
  const char* name;
  const char* verb;
  const char* headers;
  const char* body;
  const char* method;  // what the server sees
  const char* accept;
  const char* referer;         // nullptr: the request's own address
  const char* content_type;    // nullptr: none
  const char* content_length;  // nullptr: none
};

// Accept and Referer must each appear exactly once whether the caller gave one or not, in whatever
// letter case; "9" is the length of "a=1&b=%E4", and an empty POST carries neither body header.
TEST_F(HttpClientE2e, DefaultHeadersOfGetAndPost) {
  const HeaderCase cases[] = {
      {"plain get", "GET", "", "", "GET", kAccept, nullptr, nullptr, nullptr},
      {"empty verb is get", "", "", "", "GET", kAccept, nullptr, nullptr, nullptr},
      {"own referer in lower case", "GET", "referer: http://from.cn/\r\n", "", "GET", kAccept,
       "http://from.cn/", nullptr, nullptr},
      {"own accept, last line without CR LF", "GET", "X-A: 1\r\nAccept: text/html", "", "GET",
       "text/html", nullptr, nullptr, nullptr},
      {"form post", "POST", "", "a=1&b=%E4", "POST", kAccept, nullptr,
       "application/x-www-form-urlencoded", "9"},
      {"verb in lower case", "post", "", "x=1", "POST", kAccept, nullptr,
       "application/x-www-form-urlencoded", "3"},
      {"own content type", "POST", "Content-Type: text/plain\r\n", "abc", "POST", kAccept, nullptr,
       "text/plain", "3"},
      {"empty post", "POST", "", "", "POST", kAccept, nullptr, nullptr, nullptr},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = server_.Url("/echo?q=1");
    EXPECT_EQ(HttpRequest(url, c.verb, c.headers, c.body), "ok");
    HttpTestRequest r = OnlyRequest();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.target, "/echo?q=1");
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.HeaderCount("Accept"), 1);
    EXPECT_EQ(r.Header("Accept").value_or(""), c.accept);
    EXPECT_EQ(r.HeaderCount("Referer"), 1);
    EXPECT_EQ(r.Header("Referer").value_or(""), c.referer ? c.referer : url);
    EXPECT_EQ(r.Header("Accept-Language").value_or(""), "zh-cn");
    EXPECT_EQ(r.Header("User-Agent").value_or(""), kUserAgent);
    EXPECT_EQ(r.HeaderCount("Content-Type"), c.content_type ? 1 : 0);
    EXPECT_EQ(r.Header("Content-Type").value_or(""), c.content_type ? c.content_type : "");
    EXPECT_EQ(r.HeaderCount("Content-Length"), c.content_length ? 1 : 0);
    EXPECT_EQ(r.Header("Content-Length").value_or(""), c.content_length ? c.content_length : "");
    EXPECT_FALSE(r.Header("Cookie"));
    EXPECT_FALSE(r.Header("Expect"));
  }
}

TEST_F(HttpClientE2e, UnsupportedVerbSendsNothing) {
  // An unknown verb gives empty text without contacting the server.
  EXPECT_EQ(HttpRequest(server_.Url("/echo"), "PUT"), "");
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpClientE2e, PathsAreSentAsTheCallersWroteThem) {
  // Account names and passwords go into addresses as they are.
  EXPECT_EQ(HttpRequest(server_.Url("/echo?u=a b&p=\xD6\xD0|\"x\"")), "ok");
  // Space, bar, quote and the two high bytes go out percent-encoded; the other characters stay as
  // written.
  EXPECT_EQ(OnlyRequest().target, "/echo?u=a%20b&p=%D6%D0%7C%22x%22");
}

TEST_F(HttpClientE2e, CookieTextOrTheStore) {
  server_.Handle("", "/login", [](const HttpTestRequest&) {
    return HttpTestResponse::Text("in")
        .With("Set-Cookie", "sid=abc; Path=/")
        .With("Set-Cookie", "uin=o42; Path=/; HttpOnly");
  });
  server_.Handle("", "/page", [](const HttpTestRequest&) {
    return HttpTestResponse::Text("page").With("Set-Cookie", "late=9; Path=/");
  });
  const std::string host_url = server_.Url("/");

  // Starting from "stale" shows the out-value is replaced, not appended to.
  std::string received = "stale";
  EXPECT_EQ(HttpRequest(server_.Url("/login"), "GET", "", "", 0, "", &received), "in");
  // The response's cookies come back as name=value pairs joined by "; ", the HttpOnly one
  // included.
  EXPECT_EQ(received, "sid=abc; uin=o42");
  EXPECT_FALSE(OnlyRequest().Header("Cookie"));
  EXPECT_EQ(GetSystemCookie(host_url, "sid"), "abc");

  // Its own cookie text: exactly one Cookie header, the store neither sent nor filled.
  EXPECT_EQ(HttpRequest(server_.Url("/page"), "GET", "", "", 0, "mine=1; other=2", &received),
            "page");
  EXPECT_EQ(received, "late=9");
  HttpTestRequest r = OnlyRequest();
  EXPECT_EQ(r.HeaderCount("Cookie"), 1);
  EXPECT_EQ(r.Header("Cookie").value_or(""), "mine=1; other=2");
  EXPECT_EQ(GetSystemCookie(host_url, "late"), "");
  // Only the two cookies from the login are in the store.
  EXPECT_EQ(SystemCookieStore()->AllCookies().size(), 2u);

  // Blank cookie text counts as none: the store's cookies go out and the new one is kept.
  EXPECT_EQ(HttpRequest(server_.Url("/page"), "GET", "", "", 0, "  "), "page");
  r = OnlyRequest();
  EXPECT_EQ(r.HeaderCount("Cookie"), 1);
  std::string sent = r.Header("Cookie").value_or("");
  EXPECT_NE(sent.find("sid=abc"), std::string::npos);
  EXPECT_NE(sent.find("uin=o42"), std::string::npos);
  // The store's cookies went out and the new one was kept.
  EXPECT_EQ(GetSystemCookie(host_url, "late"), "9");
}

TEST_F(HttpClientE2e, BoundedRequestsCarryNoCookiesAndCutLongBodies) {
  server_.Handle("", "/set", [](const HttpTestRequest&) {
    return HttpTestResponse::Text("set").With("Set-Cookie", "fresh=1; Path=/");
  });
  server_.Handle("", "/other", [](const HttpTestRequest&) {
    return HttpTestResponse::Text("other").With("Set-Cookie", "other=2; Path=/");
  });
  server_.Handle("", "/big", [](const HttpTestRequest& r) {
    return HttpTestResponse::Text(std::string(std::stoul(r.query), 'x'));
  });
  const std::string host_url = server_.Url("/");
  EXPECT_EQ(HttpRequest(server_.Url("/set")), "set");  // the store now holds one for the host
  server_.ClearRequests();

  // A bounded request neither sends the store's cookie nor keeps the one it receives.
  BoundedHttpResult got =
      RunBoundedHttpRequest(server_.Url("/other"), "POST", "", "a=1", {}, 100);
  EXPECT_EQ(got.body, "other");
  EXPECT_FALSE(got.cut);
  HttpTestRequest r = OnlyRequest();
  EXPECT_EQ(r.body, "a=1");
  EXPECT_EQ(r.Header("Content-Type").value_or(""), "application/x-www-form-urlencoded");
  EXPECT_FALSE(r.Header("Cookie"));
  EXPECT_EQ(GetSystemCookie(host_url, "other"), "");
  EXPECT_EQ(SystemCookieStore()->AllCookies().size(), 1u);

  // Each case asks /big for length bytes under limit; 101 bytes under 100 keeps 100 and reports a
  // cut, and limit 0 keeps the whole body, as the 5-byte case shows.
  struct Case {
    size_t length;
    size_t limit;
    size_t kept;
    bool cut;
  } cases[] = {{100, 100, 100, false}, {101, 100, 100, true}, {300000, 1000, 1000, true},
               {5, 0, 5, false}};
  for (const Case& c : cases) {
    got = RunBoundedHttpRequest(server_.Url("/big?" + std::to_string(c.length)), "GET", "", "",
                                {}, c.limit);
    EXPECT_EQ(got.body.size(), c.kept) << c.length;
    EXPECT_EQ(got.cut, c.cut) << c.length;
  }
}

TEST_F(HttpClientE2e, RedirectsKeepTheCookiesOfEveryHop) {
  const std::string final_url = server_.Url("/c", "www.portal.test");
  server_.Handle("portal.test", "/a", [](const HttpTestRequest&) {
    return HttpTestResponse::Redirect("/b").With("Set-Cookie", "hop1=1; Path=/");
  });
  server_.Handle("portal.test", "/b", [final_url](const HttpTestRequest&) {
    return HttpTestResponse::Redirect(final_url, 301)
        .With("Set-Cookie", "hop2=2; Domain=portal.test; Path=/");
  });
  server_.Handle("www.portal.test", "/c", [](const HttpTestRequest&) {
    return HttpTestResponse::Text("arrived").With("Set-Cookie", "final=3; Path=/");
  });
  std::string received;
  EXPECT_EQ(HttpRequest(server_.Url("/a", "portal.test"), "GET", "", "", 0, "", &received),
            "arrived");
  // Only the final response's cookies come back to the caller; the store has them all.
  EXPECT_EQ(received, "final=3");
  std::vector<HttpTestRequest> got = server_.Requests();
  ASSERT_EQ(got.size(), 3u);
  // The second hop carries the cookie the first hop set.
  EXPECT_EQ(got[1].Header("Cookie").value_or(""), "hop1=1");
  // On the other host only the domain cookie goes along, not the host cookie of the first.
  EXPECT_EQ(got[2].host, "www.portal.test");
  EXPECT_EQ(got[2].Header("Cookie").value_or(""), "hop2=2");
  EXPECT_EQ(GetSystemCookie("http://portal.test/"), "hop1=1; hop2=2");
  EXPECT_EQ(GetSystemCookie("http://www.portal.test/", "final"), "3");
  // A host outside the domain gets none of them.
  EXPECT_EQ(GetSystemCookie("http://other.test/"), "");
}

TEST_F(HttpClientE2e, PostRedirectedToGetCarriesNoBodyHeaders) {
  server_.Handle("", "/form",
                 [](const HttpTestRequest&) { return HttpTestResponse::Redirect("/echo"); });
  EXPECT_EQ(HttpRequest(server_.Url("/form"), "POST", "", "a=1"), "ok");
  std::vector<HttpTestRequest> got = server_.Requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[1].method, "GET");
  // Following the redirect as GET drops the body, so neither body header may go along.
  EXPECT_FALSE(got[1].Header("Content-Length"));
  EXPECT_FALSE(got[1].Header("Content-Type"));
}

TEST_F(HttpClientE2e, SetCookieHeadersOfEveryShape) {
  server_.Handle("", "/many", [](const HttpTestRequest&) {
    HttpTestResponse response = HttpTestResponse::Text("body");
    response.With("Set-Cookie", "first=1; Path=/");
    // A header block far beyond any small buffer.
    for (int i = 0; i < 400; ++i) {
      // Four hundred 90-byte values make over 36,000 bytes of headers before the later cookies.
      response.With("X-Filler-" + std::to_string(i), std::string(90, 'f'));
    }
    response.With("Set-Cookie", "plain=2");          // no attributes at all
    response.With("set-cookie", "lower=3; path=/");  // header name in lower case
    response.With("Set-Cookie", "empty=; Path=/");   // empty value: not reported
    response.With("Set-Cookie", "eq=a=b; Expires=Wed, 09 Jun 2100 10:18:14 GMT");
    return response;
  });
  std::string received;
  EXPECT_EQ(HttpRequest(server_.Url("/many"), "GET", "", "", 0, "", &received), "body");
  // In arrival order, the empty one left out and the "=" inside a value kept.
  EXPECT_EQ(received, "first=1; plain=2; lower=3; eq=a=b");
  EXPECT_EQ(GetSystemCookie(server_.Url("/"), "plain"), "2");
  EXPECT_EQ(GetSystemCookie(server_.Url("/"), "eq"), "a=b");

  // Without want_cookies nothing is reported, yet the store still keeps them.
  SystemCookieStore()->Clear();
  received = "stale";
  // want_cookies is false here, so the out-value is cleared.
  EXPECT_EQ(RunHttpRequest(server_.Url("/many"), "GET", "", "", 0, "", false, {}, &received),
            "body");
  EXPECT_EQ(received, "");
  EXPECT_EQ(GetSystemCookie(server_.Url("/"), "first"), "1");
}

TEST_F(HttpClientE2e, BodiesAsTheServerSendsThem) {
  const std::string binary("\x00\x01\xFF\x78\x9C\x65\x6E\x64", 8);
  // 3 << 20 is three MiB, returned byte for byte like the small binary body.
  const std::string big(3 << 20, 'b');
  server_.Handle("", "/empty", [](const HttpTestRequest&) { return HttpTestResponse::Text(""); });
  server_.Handle("", "/binary",
                 [binary](const HttpTestRequest&) { return HttpTestResponse::Text(binary); });
  server_.Handle("", "/big", [big](const HttpTestRequest&) { return HttpTestResponse::Text(big); });
  EXPECT_EQ(HttpRequest(server_.Url("/empty")), "");
  EXPECT_EQ(HttpRequest(server_.Url("/binary")), binary);
  EXPECT_EQ(HttpRequest(server_.Url("/big")), big);
  // An error page is still the body; callers judge the page.
  EXPECT_EQ(HttpRequest(server_.Url("/nowhere")), "not found");
  // Nobody listening, or a name no test maps: empty.
  std::string closed;
  {
    // The server ends at the closing brace, so its port no longer accepts.
    HttpTestServer gone;
    closed = gone.Url("/echo");
  }
  EXPECT_EQ(HttpRequest(closed), "");
  EXPECT_EQ(HttpRequest("http://unmapped.example/"), "");
}

TEST_F(HttpClientE2e, TimeOutReturnsEmptyWhileTimersTick) {
  server_.Handle("", "/stall", [](const HttpTestRequest&) { return HttpTestResponse::Stall(); });
  FastClock clock;
  SetWaitClock(&clock);
  // The timer ticks every 50 ms of real time; under the fast clock the wait lasts about 1.8 real
  // seconds, so at least ten ticks show the event loop ran throughout.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(50);

  std::string received = "stale";
  const int64_t start = WaitNowMs();
  EXPECT_EQ(HttpRequest(server_.Url("/stall"), "GET", "", "", 0, "", &received), "");
  const int64_t waited = WaitNowMs() - start;
  SetWaitClock(nullptr);
  timer.stop();
  EXPECT_GE(waited, 90000);  // 0 means 90 seconds
  EXPECT_LT(waited, 120000);
  EXPECT_GE(ticks, 10);
  EXPECT_EQ(received, "");
  // The given-up worker is aborted: it leaves the connection and ends.
  EXPECT_TRUE(WaitPumpingUntil(
      [&] { return HttpWorkersRunning() == 0 && server_.AbandonedStalls() == 1; }, 10000));
}

TEST_F(HttpClientE2e, QuittingEndsTheWait) {
  server_.Handle("", "/stall", [](const HttpTestRequest&) { return HttpTestResponse::Stall(); });
  // Quitting is set 100 ms into the wait.
  QTimer::singleShot(100, [] { SetQuitting(true); });
  EXPECT_EQ(HttpRequest(server_.Url("/stall")), "");
  // As at program end: the given-up worker aborts and ends without any event processing.
  EXPECT_TRUE(EndHttpWorkers(10000));
  SetQuitting(false);
  EXPECT_TRUE(WaitPumpingUntil([&] { return server_.AbandonedStalls() == 1; }, 10000));
}

TEST_F(HttpClientE2e, RequestsInsideAWaitRunSideBySide) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // /slow blocks its server thread until release is set, which happens only after the six inner
  // requests finish, so the outer request can return only if the timer handler ran during its
  // wait.
  server_.Handle("", "/slow", [released](const HttpTestRequest&) {
    released.wait();
    return HttpTestResponse::Text("slow").With("Set-Cookie", "slow=1; Path=/");
  });
  server_.Handle("", "/fast", [](const HttpTestRequest& r) {
    return HttpTestResponse::Text("fast " + r.query)
        .With("Set-Cookie", "f" + r.query + "=1; Path=/");
  });
  // Handlers that run inside the outer wait start requests of their own, as timers do.
  std::vector<std::string> inner;
  QTimer::singleShot(0, [&] {
    for (int i = 0; i < 6; ++i) {
      inner.push_back(HttpRequest(server_.Url("/fast?" + std::to_string(i))));
    }
    release.set_value();
  });
  EXPECT_EQ(HttpRequest(server_.Url("/slow")), "slow");
  ASSERT_EQ(inner.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(inner[i], "fast " + std::to_string(i));
  // Seven cookies: slow plus f0 to f5.
  EXPECT_EQ(SystemCookieStore()->AllCookies().size(), 7u);
}

TEST_F(HttpClientE2e, WorksFromAThreadWithoutEvents) {
  std::string body;
  std::atomic<bool> finished{false};
  // The thread runs no event loop; the main thread pumps until it finishes and joins it before
  // reading body.
  std::thread worker([&] {
    body = HttpRequest(server_.Url("/echo"));
    finished = true;
  });
  EXPECT_TRUE(WaitPumpingUntil([&] { return finished.load(); }, 10000));
  worker.join();
  EXPECT_EQ(body, "ok");
}

TEST_F(HttpClientE2e, ProxyCredentialsGoToTheProxyOnly) {
  HttpTestServer proxy;
  proxy.Handle("", "/page",
               [](const HttpTestRequest&) { return HttpTestResponse::Text("via proxy"); });
  const std::string proxy_address = "127.0.0.1:" + std::to_string(proxy.port());

  struct Case {
    const char* name;
    ProxySetting setting;
    const char* proxy_authorization;  // nullptr: none
  };
  // A password holding ":" and "@"; no user means no header even with a password; blanks around
  // the host are dropped; a user with an empty password still sends Basic credentials.
  const Case cases[] = {
      {"with user", {proxy_address, "user", "p@ss:word"}, "Basic dXNlcjpwQHNzOndvcmQ="},
      {"without user", {proxy_address, "", "ignored"}, nullptr},
      {"blanks in the address",
       {" 127.0.0.1 :" + std::to_string(proxy.port()), "u", ""},
       "Basic dTo="},
  };
  EXPECT_EQ(Base64("user:p@ss:word"), "dXNlcjpwQHNzOndvcmQ=");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_proxy.Set(c.setting);
    EXPECT_EQ(HttpRequest("http://target.test:8080/page?x=1"), "via proxy");
    std::vector<HttpTestRequest> got = proxy.Requests();
    proxy.ClearRequests();
    ASSERT_EQ(got.size(), 1u);
    // The proxy receives the target in absolute form, host and port included.
    EXPECT_EQ(got[0].target, "http://target.test:8080/page?x=1");
    EXPECT_EQ(got[0].Header("Proxy-Authorization").value_or(""),
              c.proxy_authorization ? c.proxy_authorization : "");
    EXPECT_EQ(got[0].HeaderCount("Proxy-Authorization"), c.proxy_authorization ? 1 : 0);
    // Credentials never go out as Authorization.
    EXPECT_FALSE(got[0].Header("Authorization"));
  }
  // The direct server heard nothing while a proxy was set.
  EXPECT_TRUE(server_.Requests().empty());

  // A request with the proxy given explicitly as empty goes direct.
  EXPECT_EQ(RunHttpRequest(server_.Url("/echo"), "GET", "", "", 0, "", true, {}), "ok");
  EXPECT_EQ(OnlyRequest().target, "/echo");
  EXPECT_TRUE(proxy.Requests().empty());
}

TEST_F(HttpClientE2e, EmptyProxyIsDirectWhateverTheEnvironmentSays) {
  HttpTestServer env_proxy;
  const std::string env_address = "http://127.0.0.1:" + std::to_string(env_proxy.port());
  // The environment names a proxy, yet with no proxy set the request must go direct; the variables
  // are removed right after the request.
  setenv("http_proxy", env_address.c_str(), 1);
  setenv("HTTP_PROXY", env_address.c_str(), 1);
  setenv("no_proxy", "", 1);
  EXPECT_EQ(HttpRequest(server_.Url("/echo")), "ok");
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  unsetenv("no_proxy");
  EXPECT_EQ(OnlyRequest().target, "/echo");
  EXPECT_TRUE(env_proxy.Requests().empty());
}

TEST_F(HttpClientE2e, ThroughTinyproxyWithBasicAuthentication) {
  QTemporaryDir folder;
  const int port = FreePort();
  const QString config = folder.filePath("tinyproxy.conf");
  // The proxy listens on the free loopback port, asks for Basic credentials "user" and "pass", and
  // admits only loopback clients.
  ASSERT_TRUE(WriteFile(config, QByteArray("Port ") + QByteArray::number(port) +
                                    "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                                    "BasicAuth user pass\nAllow 127.0.0.1\nLogLevel Error\n"));
  ExternalServer tinyproxy;
  ASSERT_TRUE(tinyproxy.Start("tinyproxy", {"-d", "-c", config}, folder.path(), port));
  server_.Handle("", "/secret", [](const HttpTestRequest&) {
    return HttpTestResponse::Text("through the proxy").With("Set-Cookie", "pc=1; Path=/");
  });
  const std::string address = "127.0.0.1:" + std::to_string(port);

  g_proxy.Set({address, "user", "pass"});
  EXPECT_EQ(HttpRequest(server_.Url("/secret")), "through the proxy");
  HttpTestRequest r = OnlyRequest();
  // A Via header naming the proxy shows the request went through it.
  EXPECT_NE(r.Header("Via").value_or("").find("tinyproxy"), std::string::npos);
  EXPECT_FALSE(r.Header("Authorization"));
  // Cookies set behind the proxy still reach the store.
  EXPECT_EQ(GetSystemCookie(server_.Url("/"), "pc"), "1");

  // The proxy refuses: its refusal page is no body, and the target never hears of it.
  const ProxySetting refused[] = {{address, "user", "wrong"}, {address, "", ""}};
  for (const ProxySetting& setting : refused) {
    g_proxy.Set(setting);
    EXPECT_EQ(HttpRequest(server_.Url("/secret")), "") << setting.user;
    EXPECT_TRUE(server_.Requests().empty());
  }
}

TEST_F(HttpClientE2e, SecureAddressesCheckTheCertificate) {
  QTemporaryDir folder;
  ASSERT_TRUE(WriteFile(folder.filePath("hello.txt"), "secure hello"));
  QProcess make_cert;
  make_cert.setWorkingDirectory(folder.path());
  // A self-signed certificate for secure.test, which the -WWW server uses to serve files from the
  // folder over TLS.
  make_cert.start("openssl",
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj",
                   "/CN=secure.test", "-addext", "subjectAltName=DNS:secure.test"});
  ASSERT_TRUE(make_cert.waitForFinished(30000));
  ASSERT_EQ(make_cert.exitCode(), 0);
  const int port = FreePort();
  ExternalServer tls;
  ASSERT_TRUE(tls.Start("openssl",
                        {"s_server", "-quiet", "-accept", "127.0.0.1:" + QString::number(port),
                         "-cert", "cert.pem", "-key", "key.pem", "-WWW"},
                        folder.path(), port));
  SetHttpTestHosts({"secure.test"});
  const std::string url = "https://secure.test:" + std::to_string(port) + "/hello.txt";

  EXPECT_EQ(HttpRequest(url), "");  // nobody vouches for the certificate
  // Trusting the certificate file as the authority lets verification pass.
  SetHttpCaFile(folder.filePath("cert.pem").toStdString());
  EXPECT_EQ(HttpRequest(url), "secure hello");
  // The certificate names another host.
  EXPECT_EQ(HttpRequest("https://127.0.0.1:" + std::to_string(port) + "/hello.txt"), "");
  // Cleared so later tests use the default trust.
  SetHttpCaFile("");
}

}  // namespace
