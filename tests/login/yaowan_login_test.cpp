/*
 * Checks that ParseYaowanGamePage fills an AccountSession from the quoted pieces of a game page's
 * flash address: host, port, six login parameters, login name and game server id. The second test
 * feeds broken or empty pages. Host and port then stay empty or zero and the login name stays
 * empty, while the platform is still set to vaz.
 */
#include "login/yaowan_login.h"

#include <gtest/gtest.h>

#include "core/account_session.h"

namespace {

TEST(ParseYaowanGamePage, ReadsItsSixParametersAndTheServer) {
  // The page writes each value as a quoted piece of the flash address.
  const std::string page =
      "var flashvars = \"server_name=s12\" + \"&ip=10.1.2.3\" + \"&PORT=8002\" + "
      "\"&player_name=hero\" + \"&hash_code=abc123\" + \"&time=1355000000\" + \"&source=vaz\" + "
      "\"&regdate=1354000000\" + \"&id_card=1\" + \"&server_id=s12\" + \"&plat_form=3\" + "
      "\"&is_yellow_vip=1\";";
  AccountSession session;
  session.account.account = "member";
  session.account.login_name = "member";
  // Set before parsing so the test can show the parser leaves parameter 7 alone.
  session.connection.login_params[7] = "kept";
  ParseYaowanGamePage(session, page);

  EXPECT_EQ(session.account.platform, "vaz");
  EXPECT_EQ(session.connection.host, "10.1.2.3");
  EXPECT_EQ(session.connection.port, 8002);  // the marker is found in capitals too
  // The six come in page order: player_name, hash_code, time, source, regdate, id_card.
  const char* expected[] = {"hero", "abc123", "1355000000", "vaz", "1354000000", "1"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(session.connection.login_params[i], expected[i]) << i;
  // plat_form and the VIP fields belong to the QQ pages: parameters 6 on are not touched.
  EXPECT_EQ(session.connection.login_params[6], "");
  EXPECT_EQ(session.connection.login_params[7], "kept");
  EXPECT_EQ(session.account.login_name, "hero");
  EXPECT_EQ(session.account.game_server_id, "s12");
}

TEST(ParseYaowanGamePage, MissingValuesStayEmpty) {
  struct Case {
    const char* name;
    const char* page;
    const char* host;
    int port;
  };
  // In the no-closing-quote case the ip piece never ends, so even the host stays empty.
  const Case cases[] = {
      {"no port", "\"&ip=10.0.0.1\"", "10.0.0.1", 0},
      {"empty port", "\"&ip=10.0.0.1\" \"&port=\"", "10.0.0.1", 0},
      {"port not a number", "\"&ip=10.0.0.1\" \"&port=x8\"", "10.0.0.1", 0},
      {"no closing quote", "\"&ip=10.0.0.1&port=8001", "", 0},
      {"nothing", "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountSession session;
    ParseYaowanGamePage(session, c.page);
    EXPECT_EQ(session.connection.host, c.host);
    EXPECT_EQ(session.connection.port, c.port);
    // The platform is vaz even when the page holds no source value.
    EXPECT_EQ(session.account.platform, "vaz");
    EXPECT_EQ(session.account.login_name, "");
  }
}

}  // namespace
