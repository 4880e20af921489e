#pragma once
// The logins of the two QQ portals (QQ空间 and QQ校友): a check step that may ask for a captcha,
// the login with the hashed password, the game's application frame with the portal's token,
// and the open-game service that leads to the game page. The two portals differ only in hosts
// and fixed texts (QqPortalSettings and the tables in qq_login.cpp).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_stream.h"
#include "login/portal_settings.h"

struct AccountSession;

// The verify code of the running QQ login: the code the check step returned, or the captcha
// text the user confirmed; empty while a captcha is awaited.
extern std::string g_verify_code;
// The account salt of the latest check step, as the portal writes it ("\x00\x00...").
extern std::string g_uin_hex;

struct CheckReply {
  std::string verify_code;  // from "ptui_checkVC('0','"; empty when the portal wants a captcha
  std::string salt;         // from the first "\x" up to the next "'"
  std::string vc_type;      // from "ptui_checkVC('1','"
};
CheckReply ParseCheckReply(std::string_view reply);

// The check step for a QQ number: writes the verify code (empty when a captcha is needed) and
// the salt, and returns the captcha picture, or empty bytes when the portal gave a code (or the
// captcha host could not be reached).
Bytes QqCheck(const QqPortalSettings& portal, std::string_view account, std::string& verify_code,
              std::string& salt);
Bytes QzoneCheck(std::string_view account, std::string& verify_code, std::string& salt);
Bytes PengyouCheck(std::string_view account, std::string& verify_code, std::string& salt);

// The login proper, up to the game page, which is handed to the game page parser
// (game_hand_over.h). Returns 1 when the session holds a game server address; 0 otherwise, with
// `reason` set where the portal or the page says why.
int32_t QqLogin(const QqPortalSettings& portal, AccountSession& session,
                std::string_view verify_code, std::string_view salt, std::string& reason);
int32_t QzoneLogin(AccountSession& session, std::string_view verify_code, std::string_view salt,
                   std::string& reason);
int32_t PengyouLogin(AccountSession& session, std::string_view verify_code, std::string_view salt,
                     std::string& reason);

// The portal's password hash, 32 upper-case hex digits: MD5 over the password's digest and the
// salt bytes, then MD5 over that hex text and the verify code in upper case. HashPassword digests
// the password (each UTF-16 unit's low byte); HashPasswordFromMd5 takes a stored 32-digit hex
// digest as it is, and hashes a 32-byte text that is not one like any other password.
std::string HashPassword(std::string_view password, std::string_view salt,
                         std::string_view verify_code);
std::string HashPasswordFromMd5(std::string_view password, std::string_view salt,
                                std::string_view verify_code);
// 32 hexadecimal digits, either case.
bool IsMd5HexText(std::string_view text);

// The portal's token of an skey, in decimal: h = 5381, h = h * 33 + unit per UTF-16 unit, mod
// 2^32, then the low 31 bits.
std::string ComputeGtk(std::string_view skey);
// Milliseconds since 1970-01-01 UTC, in decimal.
std::string ScriptTimeMillis();
// The reason of a refused login reply, for the log.
std::string PortalLoginErrorText(std::string_view reply);
