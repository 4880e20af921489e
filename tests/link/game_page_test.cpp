/*
 * Tests that ParseGamePage reads a page's markers into an AccountSession: the server id, the host
 * and port, and numbered login_params slots, some of which it overwrites and some of which it
 * leaves alone. They also pin the plat_form mapping and how LeadingNumber handles overflow.
 */
#include <gtest/gtest.h>

#include "core/account_session.h"
#include "link/game_page.h"

namespace {

const char* kPage =
    "<embed src=\"main.swf?&server_id=s12\" flashvars=\"x&ip=10.1.2.3\" "
    "a=\"&PORT=8001\" b=\"&player_name=abc\" c=\"&hash_code=h1\" d=\"&time=1700000000\" "
    "e=\"&source=qzone\" f=\"&regdate=20120101\" g=\"&plat_form=3\" "
    "h=\"&is_yellow_vip=1\" i=\"&qplus_level=5\" j=\"&regplatform=2\">";

}  // namespace

TEST(GamePage, FillsTheSession) {
  AccountSession s;
  // The parse never writes slot 5, so its preset survives, but it does write slot 18, which ends
  // up empty.
  s.connection.login_params[5] = "kept";
  s.connection.login_params[18] = "cleared";
  ParseGamePage(s, kPage);
  const GameConnection& c = s.connection;
  EXPECT_EQ(s.account.platform, "Vuze");
  EXPECT_EQ(s.account.game_server_id, "s12");
  EXPECT_EQ(c.host, "10.1.2.3");
  EXPECT_EQ(c.port, 8001);  // the marker matches whatever the letter case
  EXPECT_EQ(c.login_params[0], "abc");
  EXPECT_EQ(c.login_params[1], "h1");
  EXPECT_EQ(c.login_params[4], "20120101");
  EXPECT_EQ(c.login_params[5], "kept");
  EXPECT_EQ(c.login_params[6], "2");
  EXPECT_EQ(c.login_params[7], "1");
  EXPECT_EQ(c.login_params[8], "");
  EXPECT_EQ(c.login_params[17], "5");
  EXPECT_EQ(c.login_params[18], "");
  EXPECT_EQ(c.login_params[19], "2");
  // The same page twice gives the same fields.
  AccountSession again = s;
  // A second parse over an already filled session must give the same slots, with nothing appended
  // or shifted.
  ParseGamePage(again, kPage);
  EXPECT_EQ(again.connection.login_params, c.login_params);
}

TEST(GamePage, PlatformNumberTable) {
  // Values 1 to 9 map to one less (3 gives "2"), while a missing, 0, 10, non-digit or unquoted
  // value gives "7".
  const std::pair<const char*, const char*> cases[] = {
      {"", "7"}, {"&plat_form=1\"", "0"}, {"&plat_form=9\"", "8"}, {"&plat_form=10\"", "7"},
      {"&plat_form=x\"", "7"}, {"&plat_form=0\"", "7"}, {"&plat_form=4", "7"},  // no quote: empty
  };
  for (const auto& [page, expected] : cases) {
    AccountSession s;
    ParseGamePage(s, page);
    EXPECT_EQ(s.connection.login_params[6], expected) << page;
  }
}

TEST(GamePage, MissingAddress) {
  AccountSession s;
  // With no ip marker the host stays empty, and a port without leading digits reads as 0.
  ParseGamePage(s, "&port=abc\"");
  EXPECT_EQ(s.connection.host, "");
  EXPECT_EQ(s.connection.port, 0);
  // LeadingNumber reads only the leading digits and caps the result at 0x7FFFFFFF instead of
  // overflowing.
  EXPECT_EQ(LeadingNumber("99999999999999999999"), 0x7FFFFFFF);
  EXPECT_EQ(LeadingNumber("12ab"), 12);
}
