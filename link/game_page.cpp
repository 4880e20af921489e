/*
 * Pulls the game server's address and the login parameters out of the game page. Each value is the
 * text between a "&name=" marker and the next double quote. LeadingNumber turns the port and the
 * platform into numbers. Parameter 5 is never written here.
 */
#include "link/game_page.h"

#include <string>

#include "core/account_session.h"
#include "core/text_between.h"

namespace {

std::string PageValue(std::string_view page, std::string_view marker) {
  return TextBetween(page, 1, marker, static_cast<int32_t>(marker.size()), "\"", 0);
}

// Login parameters 7 to 17, in order.
constexpr const char* kVipMarkers[] = {
    "&is_yellow_vip=", "&is_yellow_year_vip=", "&yellow_vip_level=", "&is_blue_vip=",
    "&is_blue_year_vip=", "&blue_vip_level=", "&3366_level=", "&qq_level=",
    "&qq_vip_level=", "&is_year_vip=", "&qplus_level="};

}  // namespace

int LeadingNumber(std::string_view text) {
  int64_t value = 0;
  size_t i = 0;
  // Saturating, so that an absurdly long run of digits cannot overflow.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // For example, "8080x" gives 8080 and "-5" gives 0.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), 0x7FFFFFFF);
    ++i;
  }
  return static_cast<int>(value);
}

void ParseGamePage(AccountSession& session, std::string_view page) {
  GameConnection& c = session.connection;
  session.account.platform = "Vuze";
  session.account.game_server_id = PageValue(page, "&server_id=");
  c.host = PageValue(page, "&ip=");
  c.port = LeadingNumber(PageValue(page, "&port="));
  c.login_params[0] = PageValue(page, "&player_name=");
  c.login_params[1] = PageValue(page, "&hash_code=");
  c.login_params[2] = PageValue(page, "&time=");
  c.login_params[3] = PageValue(page, "&source=");
  c.login_params[4] = PageValue(page, "&regdate=");
  c.login_params[6] = PageValue(page, "&plat_form=");
  for (size_t i = 0; i < std::size(kVipMarkers); ++i)
    c.login_params[7 + i] = PageValue(page, kVipMarkers[i]);
  // No marker feeds parameter 18, so it is emptied and no value from an earlier parse is left.
  c.login_params[18].clear();
  const int platform = LeadingNumber(c.login_params[6]);
  // A platform number from 1 to 9 is lowered by one ("3" becomes "2"). Anything else, including
  // empty text or 0, becomes "7".
  c.login_params[6] = platform >= 1 && platform <= 9 ? std::to_string(platform - 1) : "7";
  c.login_params[19] = PageValue(page, "&regplatform=");
}
