#pragma once
// A loopback stand-in for the game's web portals, on one HttpTestServer port with virtual hosts
// by the Host header:
// - QQ空间 and QQ校友: check, captcha picture, login (the password hash checked by the fake's own
//   computation), application frame, canvas, open-game login, game address (with or without a
//   frame) and game page;
// - 要玩网: member login, district page, game server page, server list and logout;
// - the server-list pages of both QQ portals and of 37wan;
// - the QQ空间 pages a user sees in the login browser: a login form, the jump address, the
//   application page that opens the game's page in a new window, and that page with its game
//   frame, which names the game server only to a browser that carries the game page's cookie.
// PointProgramHere() writes the program settings so that every portal host of the program names
// this server, and lets exactly these host names reach loopback. Every request is recorded.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/fakes/http_test_server.h"

class FakePortal {
 public:
  // How a QQ portal behaves in a test; change it before the login starts.
  struct QqScript {
    bool captcha = false;               // the check asks for a picture, not giving a code
    std::string check_code = "!QWE";    // the code the check gives when it gives one
    std::string picture_code = "KXVD";  // the code the captcha picture shows
    std::string captcha_bytes;          // empty: a real JPEG picture
    std::string login_reply_utf8;       // given: the login answers this, checking nothing
    bool app_opened = true;             // false: the app frame says "未开通应用"
    std::string app_frame_msg_json;     // given: the app frame's msg member, as JSON
    int game_ret = 0;                   // ret of the open-game login
    bool frame = true;                  // the game address answers with a frame page
    bool page_has_address = true;       // the game page names the game server
  };
  struct YaowanScript {
    int member_code = 0;        // not 0: the member login answers this success code
    bool district_link = true;  // the district page links the game server's login_api
    bool page_has_port = true;  // the game page carries "&port="
  };

  static constexpr char kAppId[] = "100616996";
  // The login browser's pages. The browser reaches them by name without a port (a test maps
  // every host name of the browser to this server).
  static constexpr char kWebStartPage[] = "http://start.web.test/";
  static constexpr char kWebLoginPage[] = "http://ptlogin2.web-fake.com/weblogin.html";
  static constexpr char kWebAppHost[] = "rc.web-fake.com";
  static constexpr char kWebGameHost[] = "s1.app100616996.webapp.test";
  // The cookies the game pages set: longer than 1,024 characters, as real game sites' can be.
  static std::string QqGameCookie() { return "gamesess=G1" + std::string(1500, 'q'); }
  static std::string YaowanGameCookie() { return "vazsess=V12" + std::string(1500, 'y'); }

  FakePortal();

  HttpTestServer& server() { return server_; }
  int port() const { return server_.port(); }

  // Writes the program's portal settings (hosts with this server's port), the portal app id,
  // and the test host names.
  void PointProgramHere();
  std::vector<std::string> HostNames() const;

  // Accounts. Passwords are UTF-8 here; the fake derives what the portal expects itself.
  void AddQqAccount(std::string qq, std::string password_utf8);
  void AddYaowanMember(std::string user_utf8, std::string password_utf8);

  // The game server the game pages name.
  void SetGameServer(std::string host, int port);

  // Scripts, one per QQ portal ("qzone", "pengyou").
  void SetQqScript(std::string_view portal, const QqScript& script);
  void SetYaowanScript(const YaowanScript& script);
  // The server-list pages (UTF-8) as served; defaults list a few servers.
  void SetServerListPage(std::string_view which, std::string page_utf8);
  // Requests to this host and path never get an answer.
  void Stall(std::string host, std::string path);

  // Every request so far, and those to one host (and path, when given).
  std::vector<HttpTestRequest> Requests() const { return server_.Requests(); }
  std::vector<HttpTestRequest> RequestsTo(std::string_view host, std::string_view path = {}) const;
  // The values of a query, percent-decoded.
  static std::map<std::string, std::string> Query(std::string_view query);

  // The portal's hash as the fake computes it, from the stated steps: MD5 over the digest of
  // the password's UTF-16 units' low bytes and the QQ number as 8 big-endian bytes, then MD5 over
  // that hex text (upper case) and the verify code in upper case.
  static std::string ExpectedHash(std::string_view password_utf8, uint64_t qq,
                                  std::string_view verify_code);
  static std::string Md5Hex(std::string_view bytes);
  // A small JPEG picture (the captcha).
  static std::string CaptchaPicture();

 private:
  struct QqHosts;
  static const QqHosts* QzoneHosts();
  static const QqHosts* PengyouHosts();
  void ServeQq(const QqHosts& hosts);
  void ServeYaowan();
  void ServeServerLists();
  void ServeWebPages();
  HttpTestResponse QqGamePage(const std::string& portal);
  void Handle(const std::string& host, const std::string& path, HttpTestHandler handler);
  QqScript ScriptOf(std::string_view portal) const;
  std::string Host(std::string_view name) const;  // with the port

  HttpTestServer server_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> qq_passwords_;
  std::map<std::string, std::string> yaowan_passwords_;
  std::map<std::string, QqScript, std::less<>> qq_scripts_;
  YaowanScript yaowan_script_;
  std::map<std::string, std::string, std::less<>> server_list_pages_;
  std::set<std::pair<std::string, std::string>> stalls_;
  std::string game_host_ = "127.0.0.1";
  int game_port_ = 8001;
};
