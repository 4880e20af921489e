// A 要玩网 account from the account manager's double-click onto its game server, and back onto
// it after the server closed the link: the fake portal serves the pages, the fake game server
// plays the game, and the program's own game link does everything in between.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/http_client.h"
#include "core/protocol.h"
#include "core/proxy_setting.h"
#include "link/game_link.h"
#include "link/game_login.h"
#include "login/account_file.h"
#include "login/game_hand_over.h"
#include "platform/cookie_store.h"
#include "platform/game_socket.h"
#include "platform/http_client.h"
#include "platform/wait_pumping.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_portal.h"
#include "tests/login/account_manager_window_driver.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Module under which the fake game server answers the login and player-info actions.
constexpr char kPlayer[] = "Mod_Player_Base";

class PortalToGameE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  PortalToGameE2e() {
    g_account_records.clear();
    ReleaseAllSessions();
    SystemCookieStore()->Clear();
    g_proxy.Set({});
    // The game link's policy port is pointed at the fake server for this test; the old value kept
    // in old_policy_port_ is put back by the destructor.
    old_policy_port_ = std::exchange(g_policy_port, game_.PolicyPort());
    game_.SetZeroReplies(true);
    game_.Reply(kPlayer, "login", "[9,812,0,0]");
    std::string info = "[\"hero12\"";
    // The player info is a name followed by 28 values of 7 (i from 1 to 28), which is why the
    // completion line expects 元宝:7 and 铜钱:7.
    for (int i = 1; i < 29; ++i) info += ",7";
    game_.Reply(kPlayer, "get_player_info", info + "]");
    portal_.PointProgramHere();
    portal_.AddYaowanMember("member&1", "yw pass");
    portal_.SetGameServer(FakeGameServer::Host(), game_.GamePort());
    // Installs the program's own game link routines, so everything between the portal page and the
    // game server runs the real code.
    InstallGameLinkRoutines();
  }

  // Undoes the constructor: routines and page parser first so nothing calls into the fakes, then
  // the sessions, then a wait of up to 10000 for HTTP workers to stop before the test hosts and
  // cookies are dropped.
  ~PortalToGameE2e() override {
    SetGameLinkRoutines({});
    SetGamePageParser(kShortLoginPlatform, nullptr);
    ReleaseAllSessions();
    g_account_records.clear();
    g_policy_port = old_policy_port_;
    WaitPumpingUntil([] { return HttpWorkersRunning() == 0; }, 10000);
    SetHttpTestHosts({});
    SystemCookieStore()->Clear();
  }

  // Keeps only the requests with module and action number 0, each joined as action plus values,
  // which is the form in which the expected login_short line is written.
  std::vector<std::string> Logins() const {
    std::vector<std::string> logins;
    for (const FakeRequest& r : game_.Requests())
      if (r.module_number == 0 && r.action_number == 0) logins.push_back(r.action + r.values);
    return logins;
  }

  ScopedRunDirectory run_dir_;
  SteppingWaitClock clock_{50};
  FakeHotKeyRegistrar hot_keys_;
  RecordingMessageBoxes boxes_;
  RecordingLogBox main_log_;
  FakeGameServer game_;
  FakePortal portal_;
  int old_policy_port_ = 0;
};

TEST_F(PortalToGameE2e, YaowanAccountPlaysAndComesBackWithItsOwnLogin) {
  AccountRecord record;
  record.operator_name = Gbk(u8"要玩网");
  record.server_name = "s";
  record.server_id = 12;
  record.server_number = 12;
  record.account = "member&1";
  record.password = "yw pass";
  g_account_records = {record};
  ASSERT_EQ(SaveAccountFile(), 1);
  {
    // The window driver is scoped, so the manager window is gone before the session is checked.
    ManagerWindowDriver w;
    w.DoubleClick(0);
    ASSERT_TRUE(w.WaitForLoginEnd());
  }
  ASSERT_EQ(g_sessions.size(), 1u);
  AccountSession& session = *g_sessions[0];
  EXPECT_EQ(session.connection.link_state, "online");
  EXPECT_EQ(session.player.nickname, "hero12");
  EXPECT_NE(main_log_.text.find("[member&1]" + Gbk(u8"登陆完成,元宝:7,铜钱:7")),
            std::string::npos)
      << main_log_.text;
  // The only login sent is a short login carrying the nickname read from the player info.
  const std::string short_login =
      R"(login_short["hero12","HC12","1355000000","vaz",1354000000,"1"])";
  EXPECT_EQ(Logins(), std::vector<std::string>{short_login});
  EXPECT_EQ(game_.CountOf("Mod_TakeBible_Base", "close_take_bible"), 1);  // the whole data load

  // The server drops the link; the account reads its 要玩网 page again and logs in the same way.
  session.settings.auto_reconnect = 1;
  // auto_reconnect is switched on before Close so that the dropped session comes back by itself;
  // the wait below allows up to 600000 for that.
  game_.Close();
  ASSERT_TRUE(WaitPumpingUntil(
      [&] { return main_log_.text.find(Gbk(u8"->登录游戏成功！")) != std::string::npos; },
      600000))
      << main_log_.text;
  // The reconnect sends exactly the same short login again, and the account's platform ends up as
  // the short-login platform.
  EXPECT_EQ(Logins(), (std::vector<std::string>{short_login, short_login}));
  EXPECT_EQ(session.account.platform, kShortLoginPlatform);
  // The HC12 field of the login request must not be written to the main log.
  EXPECT_EQ(main_log_.text.find("HC12"), std::string::npos) << main_log_.text;
}

}  // namespace
