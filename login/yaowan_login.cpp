/*
 * Logs an account in through 要玩网. It makes a JSON member login with the stored account and
 * password, reads the district page for the account's server id, then reads the game server's
 * page, whose parameters ParseYaowanGamePage puts into the session.
 */
#include "login/yaowan_login.h"

#include "core/account_session.h"
#include "core/http_client.h"
#include "core/text_between.h"
#include "login/game_hand_over.h"
#include "login/portal_settings.h"
#include "login/portal_text.h"
#include "platform/gbk_text.h"

namespace {

std::string Value(std::string_view page, std::string_view marker) {
  return TextBetween(page, 1, marker, static_cast<int32_t>(marker.size()), "\"", 0);
}

}  // namespace

int32_t YaowanLogin(AccountSession& session, std::string& reason) {
  const YaowanSettings portal = YaowanPortalSettings();
  AccountRecord& record = session.account;
  GameConnection& link = session.connection;

  const std::string member =
      HttpGetText("http://" + portal.member_host +
                  "/?m=user&action=jsonlogin&username=" + QueryEncode(record.account) +
                  "&password=" + QueryEncode(record.password) + "&callback=ahpvo8450062124539");
  // This answer sets the password reason; any other answer without success 1 fails with no reason.
  if (GbkFind(member, "success\":-2})") != std::string::npos) {
    reason = "用户名或密码错误";
    return 0;
  }
  if (GbkFind(member, "success\":1})") == std::string::npos) return 0;

  const std::string district =
      HttpGetText("http://" + portal.home_host +
                  "/Default.php?m=game&game_id=47&district_id=" + std::to_string(record.server_id));
  // Only a district page that points at the game domain's login_api.php goes on.
  if (GbkFind(district, "." + portal.game_domain + "//login_api.php?user=") == std::string::npos) {
    return 0;
  }
  const std::string_view src = "src=\"http://s";
  const size_t at = GbkFind(district, src, 0, true);
  if (at == std::string::npos) return 0;
  const size_t from = at + 5;
  const size_t quote = district.find('"', from);
  if (quote == std::string::npos) return 0;
  link.game_url = district.substr(from, quote - from);

  const std::string page = HttpGetText(link.game_url);
  if (GbkFind(page, "server_name=") == std::string::npos) return 0;

  link.cookies = GetSystemCookie(link.game_url);
  link.account_key = record.account;
  record.login_name = record.account;
  const std::string_view rest = std::string_view(link.game_url).substr(7);
  link.base_url = "http://" + std::string(rest.substr(0, rest.find('/'))) + "/";
  ParseYaowanGamePage(session, page);
  // The page may name no host; the login then fails with kNoGameServerReason.
  if (!HasGameServerAddress(session)) {
    reason = kNoGameServerReason;
    return 0;
  }
  return 1;
}

void ParseYaowanGamePage(AccountSession& session, std::string_view page) {
  AccountRecord& record = session.account;
  GameConnection& link = session.connection;
  record.platform = "vaz";
  link.host = Value(page, "&ip=");
  link.port = TextToInt32(Value(page, "&port="));
  static const char* const kParams[] = {
      "&player_name=", "&hash_code=", "&time=", "&source=", "&regdate=", "&id_card="};
  // Index i of login_params takes kParams[i]. login_name then becomes the player name, replacing
  // the account name that YaowanLogin set.
  for (size_t i = 0; i < 6; ++i) link.login_params[i] = Value(page, kParams[i]);
  record.login_name = link.login_params[0];
  record.game_server_id = Value(page, "&server_id=");
}
