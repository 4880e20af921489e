/*
 * Runs the QQ portal logins from a check request to a game page. The check reply gives either a
 * verify code and salt or a captcha picture. The login then sends the salted password hash, and
 * the application frame is read as JSON with a token derived from the skey cookie. The canvas and
 * open-game requests yield the game address, and the game page goes to ParseQqGamePage. Both
 * portals share one routine: PortalTexts supplies the fixed query texts and QqPortalSettings the
 * hosts, and QqLogin takes the verify code and salt that a check produced.
 */
#include "login/qq_login.h"

#include <json-c/json.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <algorithm>
#include <cctype>

#include "core/account_session.h"
#include "core/app_record.h"
#include "core/escaped_text.h"
#include "core/http_client.h"
#include "login/game_hand_over.h"
#include "login/portal_text.h"
#include "platform/gbk_text.h"
#include "platform/json.h"
#include "platform/text_codec.h"

std::string g_verify_code;
std::string g_uin_hex;

namespace {

// What differs between the two portals besides their hosts.
struct PortalTexts {
  const char* login_head;
  const char* login_tail;
  const char* frame_query;
  const char* not_opened;
  const char* pf;
  const char* platform;
  const char* s_from;
};

constexpr PortalTexts kQzoneTexts = {
    "/login?u=",
    "&h=1&ptredirect=0&ptlang=2052&from_ui=1&dumy=&fp=loginerroralert&action=3-7-3866751"
    "&mibao_css=&t=1&g=1",
    "&qz_ver=6&pf=qzone&via=QZ.APPWALL.0&g_tk=",
    "未开通应用,请从QQ空间进入游戏后再登陆",
    "&pf=qzone&pfkey=",
    "&platform=qzone&s=0.5707088242307912&appid=",
    "&sFrom=qzone&",
};

constexpr PortalTexts kPengyouTexts = {
    "/login?ptlang=2052&undefined=undefined&u=",
    "%3Fadtag%3Dapplist_shouye&ptredirect=2&h=1&from_ui=1"
    "&wording=%E5%BF%AB%E9%80%9F%E7%99%BB%E5%BD%95&mibao_css=pengyou&fp=loginerroralert"
    "&action=3-7-31108&g=1&t=1&dummy=",
    "&qz_ver=6&pf=pengyou&g_tk=",
    "未开通应用,请从朋友网进入游戏后再登陆",
    "&pf=pengyou&pfkey=",
    "&platform=pengyou&s=0.5707088242307912&appid=",
    "&sFrom=pengyou&",
};

// Returns the 16 raw digest bytes, not hex; UpperHex turns them into 32 digits.
std::string Md5(std::string_view bytes) {
  return QCryptographicHash::hash(
             QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
             QCryptographicHash::Md5)
      .toStdString();
}

std::string UpperHex(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\x12\xAB..." as bytes; anything that is not such an escape is passed over.
std::string SaltBytes(std::string_view salt) {
  std::string out;
  for (size_t i = 0; i + 3 < salt.size(); ++i) {
    if (salt[i] == '\\' && (salt[i + 1] == 'x' || salt[i + 1] == 'X')) {
      const int high = HexDigit(salt[i + 2]);
      const int low = HexDigit(salt[i + 3]);
      if (high >= 0 && low >= 0) {
        // A valid escape is consumed whole; "\x0g" fails the digit test, and the scan moves on by
        // one byte.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 3;
      }
    }
  }
  return out;
}

// ASCII letters that stand as characters of their own; the bytes of a double-byte character
// stay as they are.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    const size_t length = GbkCharLength(out, i);
    // A GBK trail byte in the a-z range is skipped together with its lead byte, so only
    // free-standing letters change; "ab1c" becomes "AB1C".
    if (length == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
    i += length;
  }
  return out;
}

std::string HashFromDigest(std::string_view digest, std::string_view salt,
                           std::string_view verify_code) {
  // The first round binds the digest to the account's salt, and the second binds its hex text to
  // the upper-cased verify code, so the same password hashes differently for each code.
  const std::string h1 = UpperHex(Md5(std::string(digest) + SaltBytes(salt)));
  return UpperHex(Md5(h1 + UpperAscii(verify_code)));
}

// The text between two ASCII markers (either case) of a UTF-8 reply. A byte search is exact on
// UTF-8, whose multi-byte characters never hold an ASCII byte; the GBK-aware search is not.
std::string Utf8Between(std::string_view text, std::string_view start, std::string_view end) {
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  auto from = std::search(text.begin(), text.end(), start.begin(), start.end(), same);
  if (from == text.end()) return {};
  from += static_cast<std::ptrdiff_t>(start.size());
  auto to = std::search(from, text.end(), end.begin(), end.end(), same);
  if (to == text.end()) return {};
  return std::string(from, to);
}

// JSON of a reply: members read from the UTF-8 bytes the portal sent, texts converted then, so
// "\u" escapes and plain characters both arrive as GBK.
Json ParseLeadingJson(std::string_view text) {
  json_tokener* tok = json_tokener_new();
  if (!tok) return Json();
  json_object* obj = json_tokener_parse_ex(tok, text.data(), static_cast<int>(text.size()));
  const bool ok = json_tokener_get_error(tok) == json_tokener_success;
  json_tokener_free(tok);
  // Any tokener error, including an incomplete text, yields an empty Json; the partial object is
  // released first.
  if (!ok) {
    json_object_put(obj);
    return Json();
  }
  return Json::Adopt(obj);
}

bool IsNumber(const Json& v) {
  return json_object_is_type(v.get(), json_type_int) ||
         json_object_is_type(v.get(), json_type_double);
}

bool IsText(const Json& v) { return json_object_is_type(v.get(), json_type_string); }

// A member "taken as text": a text as it is, a number in decimal, a missing member "0".
std::string AnyAsText(const Json& v) {
  if (!v) return "0";
  if (IsText(v)) return Utf8ToText(JsonToText(v.get()));
  if (json_object_is_type(v.get(), json_type_int)) return std::to_string(JsonToInt64(v.get()));
  if (json_object_is_type(v.get(), json_type_double)) {
    const double d = JsonToDouble(v.get());
    // A whole-valued double such as 3.0 comes out as "3", while 3.5 falls through to the JSON
    // text.
    if (d == static_cast<double>(DoubleToInt64(d))) return std::to_string(DoubleToInt64(d));
  }
  return v.ToString();
}

// "http://" and the host of an address, with its "/".
std::string BaseUrlOf(std::string_view url) {
  const size_t scheme = url.find("http://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 7);
  const size_t slash = rest.find('/');
  return "http://" + std::string(slash == std::string_view::npos ? rest : rest.substr(0, slash)) +
         "/";
}

}  // namespace

CheckReply ParseCheckReply(std::string_view reply) {
  CheckReply r;
  // A reply ptui_checkVC('0','!AB',...) gives the code !AB; a reply starting ptui_checkVC('1','
  // gives no code but the captcha type in its second argument.
  r.verify_code = PageBetween(reply, "ptui_checkVC('0','", "'");
  r.salt = PageCutFrom(reply, "\\x", "'");
  r.vc_type = PageBetween(reply, "ptui_checkVC('1','", "'");
  return r;
}

Bytes QqCheck(const QqPortalSettings& portal, std::string_view account, std::string& verify_code,
              std::string& salt) {
  // The check reply is plain ASCII script; its bytes are taken as they are.
  const Bytes reply =
      HttpRequest("http://" + portal.check_host + "/check?uin=" + QueryEncode(account) +
                  "&appid=15000101&r=0.9109565836793243");
  const CheckReply parsed = ParseCheckReply(reply);
  verify_code = parsed.verify_code;
  salt = parsed.salt;
  // A code from the portal means no captcha, so no picture is fetched.
  if (!verify_code.empty()) return {};
  return HttpRequest("http://" + portal.captcha_host +
                     "/getimage?aid=15000101&r=0.02705311341167993&uin=" + QueryEncode(account) +
                     "&vc_type=" + QueryEncode(parsed.vc_type));
}

Bytes QzoneCheck(std::string_view account, std::string& verify_code, std::string& salt) {
  return QqCheck(QzoneSettings(), account, verify_code, salt);
}

Bytes PengyouCheck(std::string_view account, std::string& verify_code, std::string& salt) {
  return QqCheck(PengyouSettings(), account, verify_code, salt);
}

int32_t QqLogin(const QqPortalSettings& portal, AccountSession& session,
                std::string_view verify_code, std::string_view salt, std::string& reason) {
  const PortalTexts& texts = portal.pengyou ? kPengyouTexts : kQzoneTexts;
  AccountRecord& record = session.account;
  GameConnection& link = session.connection;
  const std::string& appid = g_app.portal_app_id;
  const std::string account = QueryEncode(record.account);

  // 1-2: the login.
  const std::string p = record.password.size() == 32
                            ? HashPasswordFromMd5(record.password, salt, verify_code)
                            : HashPassword(record.password, salt, verify_code);
  std::string address = "http://" + portal.login_host + texts.login_head + account + "&p=" + p +
                        "&verifycode=" + QueryEncode(verify_code);
  std::string headers;
  if (portal.pengyou) {
    address += "&aid=15004601&u1=http%3A%2F%2F" + portal.apps_host + "%2F" + appid;
    headers = "Referer: http://" + portal.home_host + "/?http%3A%2F%2F" + portal.apps_host + "%2F" +
              appid + "%3Fadtag%3Dapplist_shouye";
  } else {
    std::string zone = portal.zone_host;
    // Each dot becomes "%2E", and the search resumes after the three inserted characters, so
    // "user.qzone.qq.com" becomes "user%2Eqzone%2Eqq%2Ecom" inside the already-encoded redirect
    // address.
    for (size_t at = 0; (at = zone.find('.', at)) != std::string::npos; at += 3) {
      zone.replace(at, 1, "%2E");
    }
    address += "&aid=15000101&u1=http%3A%2F%2F" + zone + "%2F" +
               QueryEncode(portal.zone_qq_number) + "%23%21app%3D" + appid;
  }
  address += texts.login_tail;
  const std::string login_reply = HttpGetText(address, headers);
  // Only the success text counts; any other reply is mapped to a reason by its markers.
  if (GbkFind(login_reply, "登录成功") == std::string::npos) {
    reason = PortalLoginErrorText(login_reply);
    return 0;
  }

  // 3-5: the application frame, with the token of the login's skey.
  const std::string skey_address = portal.pengyou ? "http://" + portal.apps_host + "/"
                                                  : "http://" + portal.login_host + "/login";
  // The skey cookie held for that address after the login feeds ComputeGtk, and the frame request
  // carries the result as g_tk.
  const std::string gtk = ComputeGtk(GetSystemCookie(skey_address, "skey"));
  const std::string frame_referer =
      portal.pengyou ? "Referer: http://" + portal.apps_host + "/" + appid + "?adtag=applist_shouye"
                     : "Referer: http://" + portal.zone_host + "/" + account + "#!app=" + appid;
  const Bytes frame =
      HttpRequest("http://" + portal.app_frame_host +
                      "/cgi-bin/qzapps/appframe.cgi?appid=" + appid + texts.frame_query + gtk,
                  "GET", frame_referer);
  if (frame.empty()) {
    reason = "登录失败，请用网页登陆窗口登陆游戏";
    return 0;
  }
  // The frame reply wraps its JSON in a script call, so only the text between "_Callback(" and
  // ");" is parsed.
  const Json reply = ParseLeadingJson(Utf8Between(frame, "_Callback(", ");"));
  const Json msg = reply.Member("msg");
  // A missing msg, or a msg other than the two texts checked below, ends the login without a
  // reason.
  if (!msg) return 0;
  const std::string msg_text = AnyAsText(msg);
  if (msg_text == "未开通应用") {
    reason = texts.not_opened;
    return 0;
  }
  if (msg_text != "suc") return 0;

  // 6-8: the canvas with the portal's keys.
  const Json data = reply.Member("data");
  const Json nowtime = data.Member("nowtime");
  const Json openid = data.Member("openid");
  const Json openkey = data.Member("openkey");
  const Json canvasurl = data.Member("canvasurl");
  // nowtime may be absent, but when present it must be a number; openid, openkey and canvasurl
  // must be texts.
  if ((nowtime && !IsNumber(nowtime)) || !IsText(openid) || !IsText(openkey) ||
      !IsText(canvasurl)) {
    return 0;
  }
  // A page without the time leaves the clock unknown until the game's server_time reply.
  link.server_time.reset();
  if (nowtime) link.server_time = JsonToInt64(nowtime.get());
  link.player_id = AnyAsText(openid);
  // The same parameter string is sent to the canvas and appended again to the game address below.
  const std::string params = "qz_height=" + AnyAsText(data.Member("appheight")) +
                             "&qz_width=" + AnyAsText(data.Member("appwidth")) +
                             "&openid=" + AnyAsText(openid) + "&openkey=" + AnyAsText(openkey) +
                             texts.pf + AnyAsText(data.Member("pfkey")) +
                             "&qz_ver=6&appcanvas=1&params=&via=QZ.MYAPP";
  // Its reply is not read; only the request is sent.
  HttpRequest(AnyAsText(canvasurl) + "?" + params);

  // 9-10: the open-game service names the game server.
  const std::string server_id = std::to_string(record.server_id);
  const Bytes game_login = HttpRequest(
      "http://" + portal.open_game_host + "/app/login.php?appid=" + appid +
      "&serverid=" + server_id + "&action=release&rd=0.7617876435295225&_=" + ScriptTimeMillis());
  // The reply assigns an object to a script variable; parsing starts at the "{" two bytes past "=
  // {".
  const size_t assign = game_login.find("= {");
  if (assign == std::string::npos) return 0;
  const Json game = ParseLeadingJson(std::string_view(game_login).substr(assign + 2));
  const Json ret = game.Member("ret");
  const Json serverurl = game.Member("serverurl");
  // ret must be a number equal to 0, and serverurl must be a text.
  if (!IsNumber(ret) || JsonToDouble(ret.get()) != 0 || !IsText(serverurl)) return 0;
  // serverurl arrives URL-encoded and is decoded before the query is added.
  link.game_url = UrlDecode(JsonToText(serverurl.get())) +
                  "/?seqid=" + AnyAsText(game.Member("seqid")) + "&serverid=" + server_id +
                  texts.platform + appid + texts.s_from + params;

  // 11: the game page, behind a frame on some servers.
  std::string page = HttpGetText(link.game_url);
  const std::string_view frame_tag = "<frame src=\"http://";
  const size_t tag = GbkFind(page, frame_tag, 0, true);
  if (tag != std::string::npos) {
    const size_t from = tag + frame_tag.size() - 7;
    const size_t quote = page.find('"', from);
    link.game_url =
        page.substr(from, quote == std::string::npos ? std::string::npos : quote - from);
    page = HttpGetText(link.game_url);
  }

  // 12-13.
  link.cookies = GetSystemCookie(link.game_url);
  link.account_key = record.account;
  record.login_name = record.account;
  link.base_url = BaseUrlOf(link.game_url);
  ParseQqGamePage(session, page);
  if (!HasGameServerAddress(session)) {
    reason = kNoGameServerReason;
    return 0;
  }
  return 1;
}

int32_t QzoneLogin(AccountSession& session, std::string_view verify_code, std::string_view salt,
                   std::string& reason) {
  return QqLogin(QzoneSettings(), session, verify_code, salt, reason);
}

int32_t PengyouLogin(AccountSession& session, std::string_view verify_code, std::string_view salt,
                     std::string& reason) {
  return QqLogin(PengyouSettings(), session, verify_code, salt, reason);
}

bool IsMd5HexText(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (HexDigit(c) < 0) return false;
  }
  return true;
}

std::string HashPassword(std::string_view password, std::string_view salt,
                         std::string_view verify_code) {
  std::string low_bytes;
  // Only each UTF-16 unit's low byte is digested: ASCII passes unchanged, while a character such
  // as U+5BC6 contributes just 0xC6.
  for (char16_t unit : TextToWide(password)) low_bytes.push_back(static_cast<char>(unit & 0xFF));
  return HashFromDigest(Md5(low_bytes), salt, verify_code);
}

std::string HashPasswordFromMd5(std::string_view password, std::string_view salt,
                                std::string_view verify_code) {
  if (!IsMd5HexText(password)) return HashPassword(password, salt, verify_code);
  std::string digest;
  // Each digit pair becomes one byte, so "0A1B..." gives the 16 bytes 0x0A, 0x1B and so on.
  for (size_t i = 0; i < 32; i += 2) {
    digest.push_back(static_cast<char>(HexDigit(password[i]) * 16 + HexDigit(password[i + 1])));
  }
  return HashFromDigest(digest, salt, verify_code);
}

std::string ComputeGtk(std::string_view skey) {
  uint32_t h = 5381;
  // For skey "@a": 5381*33+64 = 177637, then 177637*33+97 = 5862118, which is below 2^31 and so is
  // the token.
  for (char16_t unit : TextToWide(skey)) h = h * 33u + unit;
  return std::to_string(h & 0x7FFFFFFFu);
}

std::string ScriptTimeMillis() { return std::to_string(QDateTime::currentMSecsSinceEpoch()); }

std::string PortalLoginErrorText(std::string_view reply) {
  struct Reason {
    const char* marker;
    const char* reason;
  };
  static const Reason kReasons[] = {
      {"网络连接出现异常", "网络连接出现异常"},
      {"帐号或密码不正确", "帐号或密码不正确"},
      {"验证码不正确", "验证码不正确。"},
      {"登录失败", "登录失败，请重试!"},
  };
  // The first matching marker wins, so the general "登录失败" is tried only after the more specific
  // reasons.
  for (const Reason& r : kReasons) {
    if (GbkFind(reply, r.marker) != std::string_view::npos) return r.reason;
  }
  return "登录异常!";
}
