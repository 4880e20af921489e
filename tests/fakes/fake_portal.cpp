/*
 * Serves fake portal pages for the tests from one HTTP test server. It covers login, captcha,
 * app-frame and game routes for the qzone and pengyou portals, member login and game pages for
 * yaowan, server lists, and a browser login chain. The constructor stores default scripts and
 * pages and registers every route through Handle, which checks the stall set before each handler
 * runs. Handlers read scripts, passwords, pages and the game server under mutex_ when a request
 * arrives, so setters called after construction change later answers. PointProgramHere writes the
 * fake's host:port addresses into the program settings and the HTTP test host list.
 */
#include "tests/fakes/fake_portal.h"

#include <jpeglib.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "core/app_record.h"
#include "core/program_settings.h"
#include "platform/http_client.h"

namespace {

// Sections of the program settings file.
constexpr char kQzoneSection[] = "QQ空间";
constexpr char kPengyouSection[] = "QQ校友";
constexpr char kYaowanSection[] = "要玩网";

// Turns u8 literals into std::string bytes, so the UTF-8 text goes into replies unchanged.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// ASCII only: bytes outside a–z, including UTF-8 sequences, stay as they are. Used to compare
// verify codes and hex digests without regard to case.
std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// -1 marks a non-hex character, which makes Decode keep the '%' literally.
int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes without turning '+' into a space. A '%' that is not followed by two hex digits
// is copied as is, so "a%4" stays "a%4" while "%41" becomes "A".
std::string Decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The value of one cookie in a request's Cookie header.
std::string CookieValue(const HttpTestRequest& request, std::string_view name) {
  const std::string header = request.Header("Cookie").value_or("");
  const std::string wanted = std::string(name) + "=";
  size_t at = 0;
  // Returns the first pair whose name matches exactly once leading spaces are stripped. An absent
  // header, an absent cookie and an empty value all give "", which the handlers treat as not
  // logged in.
  while (at < header.size()) {
    size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string_view pair = std::string_view(header).substr(at, end - at);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    if (pair.substr(0, wanted.size()) == wanted) return std::string(pair.substr(wanted.size()));
    at = end + 1;
  }
  return {};
}

// The token of an skey, written out on its own: h = 5381, then h * 33 + code per character.
std::string Gtk(std::string_view skey) {
  // Characters are taken as UTF-16 code units, and h stays below 2^32 at each step before the end
  // reduces it below 2^31. Example: skey "@S1" gives 5381*33+64 = 177637, then 5862104, then
  // 193449481.
  uint64_t h = 5381;
  for (QChar c : QString::fromUtf8(skey.data(), static_cast<qsizetype>(skey.size()))) {
    h = (h * 33 + c.unicode()) % 4294967296ull;
  }
  return std::to_string(h % 2147483648ull);
}

std::string SaltOf(uint64_t qq) {
  // Writes the 8 bytes of qq, most significant first, as literal four-character "\xNN" text; qq
  // 10000 gives six "\x00" groups followed by "\x27\x10". The NUL from each snprintf is
  // overwritten by the next group, and the last one ends the 33-byte buffer.
  char text[8 * 4 + 1];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(text + i * 4, 5, "\\x%02x", static_cast<unsigned>((qq >> (56 - 8 * i)) & 0xFF));
  }
  return text;
}

// The answer used while a host and path are in stalls_.
HttpTestResponse Stalled() { return HttpTestResponse::Stall(); }

}  // namespace

// Host names of one portal. An empty string marks a host that the portal does not have, and
// HostNames and PointProgramHere skip it.
struct FakePortal::QqHosts {
  const char* portal;  // "qzone" or "pengyou"
  const char* domain;  // the cookies' domain
  const char* check;
  const char* captcha;
  const char* login;
  const char* apps;  // QQ校友 only
  const char* home;  // QQ校友 only
  const char* zone;  // QQ空间 only
  const char* app_frame;
  const char* canvas;
  const char* open_game;
  const char* game_address;
  const char* game_page;
  const char* list_domain;
  const char* login_aid;
};

FakePortal::FakePortal() {
  // ScriptOf reads entries with find(...)->second, so both portal entries are set here before any
  // route can run.
  qq_scripts_["qzone"] = QqScript{};
  qq_scripts_["pengyou"] = QqScript{};
  // A yaowan member named getserver; AddYaowanMember adds further members or replaces this one.
  yaowan_passwords_["getserver"] = "580947";
  // Default list pages. SetServerListPage replaces them, and the list routes read them at request
  // time.
  server_list_pages_["qzone"] = Utf8(
      u8"<div id=\"top\"></div><div class=\"con_daqu_1\"><ul>"
      u8"<li><a href=\"javascript:loginNew('s1',1,'qz')\"><em class=\"fl\">双线1区</em></a></li>"
      u8"<li><a href=\"javascript:loginNew('s25',25,'qz')\"><em class=\"fl\">电信-25区(New)</em>"
      u8"</a></li></ul></div>");
  server_list_pages_["pengyou"] = Utf8(
      u8"<div class=\"con_daqu_1\"><ul>"
      u8"<li><a href=\"javascript:loginNew('s7',7,'py')\"><em class=\"fl\">朋友7区</em></a></li>"
      u8"</ul></div>");
  server_list_pages_["yaowan"] = Utf8(
      u8"<h1>所有服务器</h1><a href=\"http://www.yaowan.test/Default.php?m=game&game_id=47"
      u8"&district_id=12\">要玩12服</a><a href=\"http://www.yaowan.test/Default.php?m=game"
      u8"&game_id=47&district_id=13\">要玩13服</a></div>");
  server_list_pages_["37wan"] = Utf8(
      u8"<div class=\"s_list_1\"><a href=\"http://dhsx.37wan.test/?server=S3\">3服 双线 </a>"
      u8"</div>");
  // Registered after the defaults above exist; every handler captures this.
  ServeQq(*QzoneHosts());
  ServeQq(*PengyouHosts());
  ServeYaowan();
  ServeServerLists();
  ServeWebPages();
}

const FakePortal::QqHosts* FakePortal::QzoneHosts() {
  // Built on the first call and shared by every FakePortal. .apps and .home are empty here, and
  // .zone is empty in the pengyou set.
  static const QqHosts hosts = {
      .portal = "qzone",
      .domain = "qzone.test",
      .check = "check.qzone.test",
      .captcha = "captcha.qzone.test",
      .login = "login.qzone.test",
      .apps = "",
      .home = "",
      .zone = "user.qzone.test",
      .app_frame = "appframe.qzone.test",
      .canvas = "canvas.qzone.test",
      .open_game = "open.qzone.test",
      .game_address = "gs.qzonegame.test",
      .game_page = "s1.qzonegame.test",
      .list_domain = "qzoneapp.test",
      .login_aid = "15000101",
  };
  return &hosts;
}

const FakePortal::QqHosts* FakePortal::PengyouHosts() {
  static const QqHosts hosts = {
      .portal = "pengyou",
      .domain = "pengyou.test",
      .check = "check.pengyou.test",
      .captcha = "captcha.pengyou.test",
      .login = "login.pengyou.test",
      .apps = "apps.pengyou.test",
      .home = "www.pengyou.test",
      .zone = "",
      .app_frame = "appframe.pengyou.test",
      .canvas = "canvas.pengyou.test",
      .open_game = "open.pengyou.test",
      .game_address = "gs.pengyougame.test",
      .game_page = "s1.pengyougame.test",
      .list_domain = "pengyouapp.test",
      .login_aid = "15004601",
  };
  return &hosts;
}

// Every host shares the one server port: with port 8080, "check.qzone.test" becomes
// "check.qzone.test:8080".
std::string FakePortal::Host(std::string_view name) const {
  return std::string(name) + ":" + std::to_string(port());
}

std::vector<std::string> FakePortal::HostNames() const {
  // Collects each non-empty portal host, then the portal's list host "app" + kAppId + "." +
  // list_domain, then the fixed yaowan, 37wan and web game hosts.
  std::vector<std::string> names;
  for (const QqHosts* h : {QzoneHosts(), PengyouHosts()}) {
    for (const char* name :
         {h->check, h->captcha, h->login, h->apps, h->home, h->zone, h->app_frame, h->canvas,
          h->open_game, h->game_address, h->game_page}) {
      if (*name) names.emplace_back(name);
    }
    names.push_back(std::string("app") + kAppId + "." + h->list_domain);
  }
  for (const char* name : {"my.yaowan.test", "www.yaowan.test", "dhsx.yaowan.test",
                           "s12.dhsx.yaowan.test", "dhsx.37wan.test", kWebGameHost}) {
    names.emplace_back(name);
  }
  return names;
}

void FakePortal::PointProgramHere() {
  g_app.portal_app_id = kAppId;
  // OpenGameDomain gets the list domain with only ":port" appended.
  const std::string list = ":" + std::to_string(port());
  auto qq = [&](const char* section, const QqHosts& h) {
    SetProgramSetting(section, "CheckHost", Host(h.check));
    SetProgramSetting(section, "CaptchaHost", Host(h.captcha));
    SetProgramSetting(section, "LoginHost", Host(h.login));
    if (*h.apps) SetProgramSetting(section, "AppsHost", Host(h.apps));
    if (*h.home) SetProgramSetting(section, "HomeHost", Host(h.home));
    if (*h.zone) SetProgramSetting(section, "ZoneHost", Host(h.zone));
    SetProgramSetting(section, "AppFrameHost", Host(h.app_frame));
    SetProgramSetting(section, "OpenGameHost", Host(h.open_game));
    SetProgramSetting(section, "OpenGameDomain", std::string(h.list_domain) + list);
  };
  qq(kQzoneSection, *QzoneHosts());
  qq(kPengyouSection, *PengyouHosts());
  SetProgramSetting(kQzoneSection, "ZoneQQ", "20000");
  SetProgramSetting(kYaowanSection, "MemberHost", Host("my.yaowan.test"));
  SetProgramSetting(kYaowanSection, "HomeHost", Host("www.yaowan.test"));
  SetProgramSetting(kYaowanSection, "GameHost", Host("dhsx.yaowan.test"));
  SetProgramSetting(kYaowanSection, "GameDomain", "dhsx.yaowan.test");
  SetProgramSetting("37wan", "GameHost", Host("dhsx.37wan.test"));
  SetProgramSetting(kQzoneSection, "AppHost", kWebAppHost);
  SetProgramSetting("网页窗口", "StartPage", kWebStartPage);
  SetHttpTestHosts(HostNames());
}

void FakePortal::AddQqAccount(std::string qq, std::string password_utf8) {
  // Passwords are kept as plain UTF-8. The /login route hashes them per request, and the web login
  // compares them as typed.
  std::lock_guard<std::mutex> lock(mutex_);
  qq_passwords_[std::move(qq)] = std::move(password_utf8);
}

void FakePortal::AddYaowanMember(std::string user_utf8, std::string password_utf8) {
  std::lock_guard<std::mutex> lock(mutex_);
  yaowan_passwords_[std::move(user_utf8)] = std::move(password_utf8);
}

// Read per request by QqGamePage and by the s12 game page.
void FakePortal::SetGameServer(std::string host, int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  game_host_ = std::move(host);
  game_port_ = port;
}

void FakePortal::SetQqScript(std::string_view portal, const QqScript& script) {
  std::lock_guard<std::mutex> lock(mutex_);
  qq_scripts_[std::string(portal)] = script;
}

void FakePortal::SetYaowanScript(const YaowanScript& script) {
  std::lock_guard<std::mutex> lock(mutex_);
  yaowan_script_ = script;
}

void FakePortal::SetServerListPage(std::string_view which, std::string page_utf8) {
  std::lock_guard<std::mutex> lock(mutex_);
  server_list_pages_[std::string(which)] = std::move(page_utf8);
}

void FakePortal::Stall(std::string host, std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes effect on the next request to that exact host and path, because Handle checks stalls_ on
  // every request.
  stalls_.emplace(std::move(host), std::move(path));
}

FakePortal::QqScript FakePortal::ScriptOf(std::string_view portal) const {
  // Returns a copy taken under the lock, so a handler keeps one consistent script even if
  // SetQqScript runs meanwhile.
  std::lock_guard<std::mutex> lock(mutex_);
  return qq_scripts_.find(portal)->second;
}

std::vector<HttpTestRequest> FakePortal::RequestsTo(std::string_view host,
                                                    std::string_view path) const {
  std::vector<HttpTestRequest> out;
  for (const HttpTestRequest& r : server_.Requests()) {
    // An empty path matches every path on the host.
    if (r.host == host && (path.empty() || r.path == path)) out.push_back(r);
  }
  return out;
}

std::map<std::string, std::string> FakePortal::Query(std::string_view query) {
  // Splits at '&', then at the first '='. Empty pairs are skipped, a name without '=' maps to "",
  // and emplace keeps the first value of a repeated name. For example, "a=1&&b&a=2" gives a="1"
  // and b="".
  std::map<std::string, std::string> values;
  size_t at = 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(at, end - at);
    const size_t equals = pair.find('=');
    if (!pair.empty()) {
      values.emplace(Decode(pair.substr(0, equals)),
                     equals == std::string_view::npos ? "" : Decode(pair.substr(equals + 1)));
    }
    at = end + 1;
  }
  return values;
}

std::string FakePortal::Md5Hex(std::string_view bytes) {
  // toHex writes lowercase hex; callers pass the result through Upper where case matters.
  return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                  QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

std::string FakePortal::ExpectedHash(std::string_view password_utf8, uint64_t qq,
                                     std::string_view verify_code) {
  // Reproduces the hash that a correct client sends. It takes MD5 of the password's UTF-16 units
  // cut to their low bytes, appends qq's 8 bytes (most significant first) to the raw 16-byte
  // digest, and hashes that to uppercase hex. It then takes the uppercase hex MD5 of that text
  // joined with the upper-cased verify code. A character above 255 loses its high byte: U+5BC6
  // contributes 0xC6.
  std::string low_bytes;
  const QString password =
      QString::fromUtf8(password_utf8.data(), static_cast<qsizetype>(password_utf8.size()));
  for (QChar c : password) low_bytes.push_back(static_cast<char>(c.unicode() % 256));
  QByteArray digest = QByteArray::fromHex(QByteArray::fromStdString(Md5Hex(low_bytes)));
  for (int i = 7; i >= 0; --i) digest.append(static_cast<char>((qq >> (8 * i)) & 0xFF));
  const std::string h1 = Upper(Md5Hex(digest.toStdString()));
  return Upper(Md5Hex(h1 + Upper(verify_code)));
}

std::string FakePortal::CaptchaPicture() {
  // Draws a 60×24 RGB checkerboard of 6-pixel squares, blue on light grey, and compresses it with
  // libjpeg into memory. It is served when the script gives no captcha bytes.
  constexpr int kWidth = 60;
  constexpr int kHeight = 24;
  std::string pixels(kWidth * kHeight * 3, '\0');
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool ink = ((x / 6) + (y / 6)) % 2 == 0;
      const size_t at = (static_cast<size_t>(y) * kWidth + x) * 3;
      pixels[at] = static_cast<char>(ink ? 30 : 230);
      pixels[at + 1] = static_cast<char>(ink ? 60 : 230);
      pixels[at + 2] = static_cast<char>(ink ? 200 : 230);
    }
  }
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Because buffer starts out null, libjpeg allocates the output itself; the bytes are copied out
  // and the buffer is then released with free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Rows are fed one at a time from the packed buffer, 180 bytes per row.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + info.next_scanline * kWidth * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::string picture(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return picture;
}

void FakePortal::Handle(const std::string& host, const std::string& path, HttpTestHandler handler) {
  // The stall check runs per request under mutex_, so Stall also works on routes registered
  // earlier. Host and path are captured by value for the lifetime of the route.
  server_.Handle(host, path, [this, host, path, handler](const HttpTestRequest& request) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stalls_.count({host, path})) return Stalled();
    }
    return handler(request);
  });
}

void FakePortal::ServeQq(const QqHosts& h) {
  const std::string portal = h.portal;
  const std::string domain = h.domain;

  Handle(h.check, "/check", [this, portal](const HttpTestRequest& r) {
    // With captcha set, the reply carries '1' and a fixed captcha type; otherwise it carries '0'
    // and the script's check code. Both carry the salt of the uin, and a missing or unparsable uin
    // gives qq 0.
    const QqScript script = ScriptOf(portal);
    const std::string uin = Query(r.query)["uin"];
    const std::string salt = SaltOf(std::strtoull(uin.c_str(), nullptr, 10));
    if (script.captcha) {
      return HttpTestResponse::Text("ptui_checkVC('1','vcTYPE1','" + salt + "');");
    }
    return HttpTestResponse::Text("ptui_checkVC('0','" + script.check_code + "','" + salt + "');");
  });

  Handle(h.captcha, "/getimage", [this, portal](const HttpTestRequest&) {
    const QqScript script = ScriptOf(portal);
    // Script bytes, when given, are sent as they are under the image/jpeg type.
    HttpTestResponse response = HttpTestResponse::Text(
        script.captcha_bytes.empty() ? CaptchaPicture() : script.captcha_bytes);
    return response.With("Content-Type", "image/jpeg");
  });

  Handle(
      h.login, "/login",
      [this, portal, domain, aid = std::string(h.login_aid)](const HttpTestRequest& r) {
        // A non-empty login_reply_utf8 replaces every check below. Otherwise the checks run in the
        // order aid, verify code, password, so each failure reply ('1', '4', '3') can be provoked
        // on its own.
        const QqScript script = ScriptOf(portal);
        if (!script.login_reply_utf8.empty())
          return HttpTestResponse::Text(script.login_reply_utf8);
        std::map<std::string, std::string> q = Query(r.query);
        const std::string& uin = q["u"];
        // With a captcha the typed picture code is expected, otherwise the check route's code;
        // both are compared in ASCII upper case.
        const std::string expected_code = script.captcha ? script.picture_code : script.check_code;
        if (q["aid"] != aid)
          return HttpTestResponse::Text(Utf8(u8"ptuiCB('1','0','','0','登录失败');"));
        if (Upper(q["verifycode"]) != Upper(expected_code)) {
          return HttpTestResponse::Text(
              Utf8(u8"ptuiCB('4','0','','0','您输入的验证码不正确，请重新输入。', '');"));
        }
        std::string password;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          auto it = qq_passwords_.find(uin);
          if (it != qq_passwords_.end()) password = it->second;
        }
        // An unknown uin leaves password empty and fails like a wrong password.
        if (password.empty() ||
            q["p"] !=
                ExpectedHash(password, std::strtoull(uin.c_str(), nullptr, 10), q["verifycode"])) {
          return HttpTestResponse::Text(
              Utf8(u8"ptuiCB('3','0','','0','您输入的帐号或密码不正确，请重新输入。', '');"));
        }
        HttpTestResponse ok =
            HttpTestResponse::Text(Utf8(u8"ptuiCB('0','0','http://x/','0','登录成功！', 'nick');"));
        // Later routes read skey "@S" + uin, and the app frame checks g_tk against Gtk of it.
        ok.With("Set-Cookie", "skey=@S" + uin + "; Domain=" + domain + "; Path=/");
        ok.With("Set-Cookie", "uin=o" + uin + "; Domain=" + domain + "; Path=/");
        return ok;
      });

  Handle(
      h.app_frame, "/cgi-bin/qzapps/appframe.cgi",
      [this, portal, canvas = std::string(h.canvas)](const HttpTestRequest& r) {
        const QqScript script = ScriptOf(portal);
        const std::string skey = CookieValue(r, "skey");
        // Example: skey "@S1" needs g_tk=193449481.
        if (skey.empty() || Query(r.query)["g_tk"] != Gtk(skey)) {
          return HttpTestResponse::Text("_Callback({\"msg\":\"nologin\"});");
        }
        // app_frame_msg_json is inserted raw as the msg value, so it must already be JSON, such as
        // a quoted string.
        if (!script.app_frame_msg_json.empty()) {
          return HttpTestResponse::Text("_Callback({\"msg\":" + script.app_frame_msg_json + "});");
        }
        if (!script.app_opened) {
          return HttpTestResponse::Text(Utf8(u8"_Callback({\"msg\":\"未开通应用\"});"));
        }
        // canvasurl points back at this server's canvas host and port.
        return HttpTestResponse::Text(
            "_Callback({\"msg\":\"suc\",\"data\":{\"nowtime\":1355000000,\"openid\":\"OPENID1\","
            "\"openkey\":\"OPENKEY1\",\"appheight\":600,\"appwidth\":760,\"pfkey\":\"PFKEY1\","
            "\"canvasurl\":\"http://" +
            Host(canvas) + "/cgi-bin/canvas\"}});");
      });

  Handle(h.canvas, "/cgi-bin/canvas",
         [](const HttpTestRequest&) { return HttpTestResponse::Text("<html>canvas</html>"); });

  Handle(
      h.open_game, "/app/login.php",
      [this, portal, address = std::string(h.game_address)](const HttpTestRequest& r) {
        const QqScript script = ScriptOf(portal);
        if (CookieValue(r, "skey").empty()) return HttpTestResponse::Text("var result = {};");
        return HttpTestResponse::Text("var result = {\"ret\":" + std::to_string(script.game_ret) +
                                      ",\"serverurl\":\"http%3A%2F%2F" + address + "%3A" +
                                      std::to_string(port()) + "\",\"seqid\":77};\r\n");
      });

  // Used both by the game page's own route and by the unframed answer of the game address.
  auto game_page = [this, portal](const HttpTestRequest&) { return QqGamePage(portal); };
  Handle(h.game_page, "/game.php", game_page);
  // Some game addresses answer with a frame around the game page, others with the page itself.
  Handle(h.game_address, "/",
         [this, portal, game_page, page = std::string(h.game_page)](const HttpTestRequest& r) {
           // With frame set, the page is wrapped in a frameset whose address carries the same
           // seqid 77 as the open_game reply.
           if (!ScriptOf(portal).frame) return game_page(r);
           return HttpTestResponse::Text("<HTML><FRAMESET><FRAME SRC=\"http://" + Host(page) +
                                         "/game.php?seqid=77\"></FRAMESET></HTML>");
         });
}

void FakePortal::ServeYaowan() {
  Handle("my.yaowan.test", "/", [this](const HttpTestRequest& r) {
    std::map<std::string, std::string> q = Query(r.query);
    const std::string callback = q["callback"];
    int code = -1;
    std::string expected;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      code = yaowan_script_.member_code;
      auto it = yaowan_passwords_.find(q["username"]);
      if (it != yaowan_passwords_.end()) expected = it->second;
    }
    // Any request that does not ask for m=user and action=jsonlogin gets an empty body.
    if (q["m"] != "user" || q["action"] != "jsonlogin") return HttpTestResponse::Text("");
    // member_code 0 lets the password decide: 1 on a match, -2 otherwise. Any other value is sent
    // as set, and the yw_auth cookie follows only a 1.
    if (code == 0) code = !expected.empty() && q["password"] == expected ? 1 : -2;
    HttpTestResponse response =
        HttpTestResponse::Text(callback + "({\"success\":" + std::to_string(code) + "})");
    if (code == 1) {
      response.With("Set-Cookie", "yw_auth=" + q["username"] + "; Domain=yaowan.test; Path=/");
    }
    return response;
  });

  Handle("www.yaowan.test", "/Default.php", [this](const HttpTestRequest& r) {
    // Without the yw_auth cookie the login page comes back instead.
    if (CookieValue(r, "yw_auth").empty()) return HttpTestResponse::Text("<html>login</html>");
    const std::string district = Query(r.query)["district_id"];
    bool link = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      link = yaowan_script_.district_link;
    }
    std::string page = "<html><img src=\"http://img.yaowan.test/top.png\">";
    // With district_link off, only the iframe remains; its host, unlike the link's, carries the
    // port.
    if (link) {
      page += "<a href=\"http://s" + district +
              ".dhsx.yaowan.test//login_api.php?user=x&district_id=" + district + "\">go</a>";
    }
    page += "<IFRAME SRC=\"http://s" + district + ".dhsx.yaowan.test:" + std::to_string(port()) +
            "/game.php?district=" + district + "\"></IFRAME></html>";
    return HttpTestResponse::Text(page);
  });

  Handle("s12.dhsx.yaowan.test", "/game.php", [this](const HttpTestRequest&) {
    std::string host;
    int game_port = 0;
    bool with_port = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      host = game_host_;
      game_port = game_port_;
      with_port = yaowan_script_.page_has_port;
    }
    // The values are split across quoted pieces joined with +, and page_has_port off drops the
    // port piece.
    std::string page = "<script>var v = \"server_name=s12\" + \"&ip=" + host + "\"";
    if (with_port) page += " + \"&port=" + std::to_string(game_port) + "\"";
    page +=
        " + \"&player_name=hero12\" + \"&hash_code=HC12\" + \"&time=1355000000\" + "
        "\"&source=vaz\" + \"&regdate=1354000000\" + \"&id_card=1\" + \"&server_id=s12\";"
        "</script>";
    return HttpTestResponse::Text(page).With("Set-Cookie", YaowanGameCookie() + "; Path=/");
  });
}

void FakePortal::ServeServerLists() {
  // Each handler reads its page under mutex_ at request time. which points at a literal, so it
  // outlives the handler, and operator[] yields an empty page for a missing key.
  auto page_of = [this](const char* which) {
    return [this, which](const HttpTestRequest&) {
      std::lock_guard<std::mutex> lock(mutex_);
      return HttpTestResponse::Text(server_list_pages_[which]);
    };
  };
  Handle(std::string("app") + kAppId + "." + QzoneHosts()->list_domain, "/SelectServer/qzone",
         page_of("qzone"));
  Handle(std::string("app") + kAppId + "." + PengyouHosts()->list_domain, "/SelectServer/pengyou",
         page_of("pengyou"));
  Handle("dhsx.37wan.test", "/server_list.html", page_of("37wan"));
  Handle("dhsx.yaowan.test", "/vaz_server_list.html", [this](const HttpTestRequest& r) {
    // Only the yaowan list needs the yw_auth cookie.
    if (CookieValue(r, "yw_auth").empty()) return HttpTestResponse::Text("<h1>login</h1>");
    std::lock_guard<std::mutex> lock(mutex_);
    return HttpTestResponse::Text(server_list_pages_["yaowan"]);
  });
  // Answers with an expired yw_auth cookie, which clears the member login for yaowan.test.
  Handle("dhsx.yaowan.test", "/", [](const HttpTestRequest&) {
    return HttpTestResponse::Text("ok").With(
        "Set-Cookie",
        "yw_auth=; Domain=yaowan.test; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT");
  });
}

HttpTestResponse FakePortal::QqGamePage(const std::string& portal) {
  // Builds the page from the portal's script and the game server at request time. ip and port
  // appear only when page_has_address is set.
  const QqScript script = ScriptOf(portal);
  std::string host;
  int game_port = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    host = game_host_;
    game_port = game_port_;
  }
  std::string flashvars = "\"server_name=s1\" + \"&server_id=s1\"";
  if (script.page_has_address) {
    flashvars += " + \"&ip=" + host + "\" + \"&port=" + std::to_string(game_port) + "\"";
  }
  flashvars += " + \"&player_name=hero\" + \"&hash_code=HC1\" + \"&time=1355000000\"";
  HttpTestResponse response =
      HttpTestResponse::Text("<script>var flashvars = " + flashvars + ";</script>");
  response.With("Set-Cookie", QqGameCookie() + "; Path=/");
  return response;
}

void FakePortal::ServeWebPages() {
  // Wraps a body in a UTF-8 HTML page with a matching Content-Type.
  auto html = [](std::string body) {
    return HttpTestResponse::Text("<html><head><meta charset=\"utf-8\"></head><body>" +
                                  std::move(body) + "</body></html>")
        .With("Content-Type", "text/html; charset=utf-8");
  };
  const std::string login_host = "ptlogin2.web-fake.com";
  Handle("start.web.test", "/", [html](const HttpTestRequest&) { return html("start"); });
  Handle(login_host, "/weblogin.html", [html](const HttpTestRequest&) {
    return html(
        "<form id=\"login\" method=\"post\" action=\"/weblogin\">"
        "<input id=\"u\" name=\"u\"><input id=\"p\" name=\"p\" type=\"password\">"
        "<input type=\"submit\" value=\"go\"></form>");
  });
  // The login sets the portal's cookie and passes the QQ number through the jump address.
  Handle(login_host, "/weblogin", [this, html, login_host](const HttpTestRequest& r) {
    // The form body is parsed like a query, and the password is compared as typed rather than
    // hashed, unlike the /login route.
    std::map<std::string, std::string> form = Query(r.body);
    const std::string& qq = form["u"];
    bool good = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = qq_passwords_.find(qq);
      good = it != qq_passwords_.end() && it->second == form["p"];
    }
    if (!good) return html("wrong password");
    // u1 is percent-encoded here; /jump decodes it through Query and redirects to the app page on
    // kWebAppHost.
    const std::string app_page = std::string("http%3A%2F%2F") + kWebAppHost + "%2Fmyhome%2F" +
                                 kAppId + "%3Fvia%3DQBAR.QZAPP";
    HttpTestResponse jump = HttpTestResponse::Redirect(
        "http://" + login_host + "/jump?clientuin=" + qq + "&keyindex=9&u1=" + app_page);
    // The skey "@W" + qq cookie has no Domain, so it stays with the login host, where /jump reads
    // it.
    jump.With("Set-Cookie", "skey=@W" + qq + "; Path=/");
    return jump;
  });
  Handle(login_host, "/jump", [html](const HttpTestRequest& r) {
    if (CookieValue(r, "skey").empty()) return html("not logged in");
    return HttpTestResponse::Redirect(Query(r.query)["u1"]);
  });
  // The application page opens the game's page in a window of its own, as the portal does.
  Handle(kWebAppHost, std::string("/myhome/") + kAppId, [html](const HttpTestRequest&) {
    return html(std::string("<script>window.open(\"http://") + kWebGameHost +
                "/index.php?openid=W1\");</script>app");
  });
  Handle(kWebGameHost, "/index.php", [this](const HttpTestRequest&) {
    // Sets appkey=K1 and frames game.php on this host and port. game.php checks that cookie before
    // serving the qzone game page.
    HttpTestResponse page = HttpTestResponse::Text(
        "<html><frameset rows=\"*\"><frame src=\"http://" + Host(kWebGameHost) +
        "/game.php?server=s1&amp;openid=W1\"></frameset></html>");
    page.With("Content-Type", "text/html");
    page.With("Set-Cookie", "appkey=K1; Path=/");
    return page;
  });
  Handle(kWebGameHost, "/game.php", [this](const HttpTestRequest& r) {
    if (CookieValue(r, "appkey") != "K1") return HttpTestResponse::Text("not logged in");
    return QqGamePage("qzone");
  });
}
