// The game login's values from the game page's parameters, the login that fits the account's
// platform, and the account data load, on a link that a request sink stands in for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/protocol.h"
#include "core/request_encoding.h"
#include "core/request_routine.h"
#include "link/game_login.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"

namespace {

// Module name shared by the expected frames that the tests rebuild and compare byte for byte.
constexpr char kPlayer[] = "Mod_Player_Base";

// Byte 4 of a frame is looked up as the module id and byte 5 as the action id within that module,
// giving names such as "Mod_Player_Base.login"; a frame shorter than six bytes is named "?".
std::string FrameName(const Bytes& frame) {
  if (frame.size() < 6) return "?";
  const std::string module = LookupModuleName(static_cast<unsigned char>(frame[4]));
  return module + "." + LookupActionName(module, static_cast<unsigned char>(frame[5])).name;
}

// Stands in for the link: records every frame and ends its wait at once, as a reply would;
// `reply` may change the session the way the frame's reply would.
class LinkStandIn {
 public:
  explicit LinkStandIn(std::function<void(AccountSession&, const std::string&)> reply = nullptr)
      : reply_(std::move(reply)) {
    SetRequestSinkForTests([this](AccountSession& s, const Bytes& frame) {
      frames.push_back(frame);
      names.push_back(FrameName(frame));
      if (reply_) reply_(s, names.back());
      s.connection.wait_countdown = 0;
      return true;
    });
  }
  ~LinkStandIn() { SetRequestSinkForTests(nullptr); }
  std::vector<Bytes> frames;
  std::vector<std::string> names;

 private:
  std::function<void(AccountSession&, const std::string&)> reply_;
};

class GameLoginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  void SetUp() override {
    session_.connection.host = "127.0.0.1";
    session_.connection.link_state = "step2";
    auto& p = session_.connection.login_params;
    // Twenty parameters: index 4 is left empty so it reads as 0, and index 18 is an empty text.
    // For example, LoginValues keeps 0–3 as text, turns 4 into 0, skips "ID42" at 5, reads 6–17 as
    // numbers, and keeps 18 as text and 19 as a number.
    p = {"bob", "h4sh", "1700000000", "qzone", "", "ID42", "1", "1", "0", "3", "0", "0", "0",
         "12", "25", "4", "0", "6", "", "2"};
  }
  SteppingWaitClock clock_{50};
  RecordingLogBox log_;
  FakeHotKeyRegistrar hot_keys_;
  AccountSession session_;
};

// Text that parses as a number is truncated to a whole value ("1.9" gives 1, "1e3" gives 1000),
// and surrounding spaces are allowed. Trailing or foreign characters make the result 0. Values
// beyond 32 bits are kept.
TEST(LoginNumber, ReadsOnlyWholeNumbers) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {
      {"", 0},     {"12", 12},        {"-3", -3},        {"1.9", 1}, {"1e3", 1000},
      {"abc", 0},  {"12abc", 0},      {"1,2", 0},        {"[1]", 0}, {"'1'", 0},
      {" 7 ", 7},  {"4294967296", 4294967296LL},
  };
  for (const Case& c : cases) EXPECT_EQ(LoginNumber(c.text), c.value) << "'" << c.text << "'";
}

TEST_F(GameLoginTest, LoginValuesAreTypedAndFitTheSchema) {
  const GameConnection& c = session_.connection;
  EXPECT_EQ(LoginValues(c).ToString(),
            R"(["bob","h4sh","1700000000","qzone",0,1,1,0,3,0,0,0,12,25,4,0,6,"",2])");
  EXPECT_EQ(ShortLoginValues(c).ToString(), R"(["bob","h4sh","1700000000","qzone",0,"ID42"])");
  // A missing regdate reads as 0 instead of breaking the request.
  EXPECT_TRUE(BuildRequestFromValues(kPlayer, "login", LoginValues(c)).ok());
  EXPECT_TRUE(BuildRequestFromValues(kPlayer, "login_short", ShortLoginValues(c)).ok());
  // A parameter cannot smuggle further values into the list.
  session_.connection.login_params[4] = "5,7";
  session_.connection.login_params[0] = "x\",\"y";
  const Json values = LoginValues(c);
  EXPECT_EQ(values.Size(), 19u);
  EXPECT_EQ(JsonToText(values.At(0).get()), "x\",\"y");
  EXPECT_EQ(JsonToInt64(values.At(4).get()), 0);
}

TEST_F(GameLoginTest, PlatformChoosesTheLogin) {
  struct Case {
    const char* platform;
    const char* row;
  } cases[] = {{"vaz", "login_short"}, {"Vuze", "login"}, {"", "login"}, {"VAZ", "login"}};
  for (const Case& c : cases) {
    // The reply sets a player id only for the login frame, so success here depends on that reply.
    LinkStandIn link([](AccountSession& s, const std::string& name) {
      if (name == "Mod_Player_Base.login") s.connection.player_id = "812";
    });
    session_.account.platform = c.platform;
    // The previous iteration left the state "online", so it is reset before each login.
    session_.connection.link_state = "step2";
    EXPECT_EQ(LoginGame(session_), 1) << c.platform;
    EXPECT_EQ(session_.connection.link_state, "online") << c.platform;
    EXPECT_EQ(session_.connection.player_id, "812") << c.platform;
    ASSERT_EQ(link.names.size(), 2u) << c.platform;
    const Json values = std::string(c.row) == "login" ? LoginValues(session_.connection)
                                                      : ShortLoginValues(session_.connection);
    EXPECT_EQ(link.frames[0], BuildRequestFromValues(kPlayer, c.row, values).frame) << c.platform;
    EXPECT_EQ(link.names[1], "Mod_Player_Base.get_player_info") << c.platform;
  }
  EXPECT_EQ(log_.text, "");
}

TEST_F(GameLoginTest, LoginWithoutPlayerIdFails) {
  // Without an id, login returns 0, clears the stale id, moves to "step3", and sends no
  // player-info request.
  LinkStandIn link;  // a reply that brings no player id
  session_.connection.player_id = "old";
  EXPECT_EQ(LoginGame(session_), 0);
  EXPECT_EQ(session_.connection.player_id, "");
  EXPECT_EQ(session_.connection.link_state, "step3");
  EXPECT_EQ(link.names, std::vector<std::string>{"Mod_Player_Base.login"});
}

TEST_F(GameLoginTest, InterceptionCooldownOnlyWhileInterceptionsAreLeft) {
  for (int32_t left : {4, 0}) {
    LinkStandIn link([left](AccountSession& s, const std::string& name) {
      // The count is set when the open frame is seen, so the code after it reads the value under
      // test.
      if (name == "Mod_TakeBible_Base.open_take_bible") s.counters.intercepts_left = left;
    });
    session_.connection.link_state = "online";
    session_.connection.player_id = "812";
    EXPECT_EQ(LoadAccountData(session_), 1);
    const std::vector<std::string> expected_tail =
        left > 0 ? std::vector<std::string>{"Mod_TakeBible_Base.open_take_bible",
                                            "Mod_TakeBible_Base.get_rob_take_bible_cd_time",
                                            "Mod_TakeBible_Base.close_take_bible"}
                 : std::vector<std::string>{"Mod_TakeBible_Base.open_take_bible",
                                            "Mod_TakeBible_Base.close_take_bible"};
    ASSERT_GE(link.names.size(), expected_tail.size());
    // LoadAccountData sends other requests first, so only the last frames are compared.
    EXPECT_EQ(std::vector<std::string>(link.names.end() - static_cast<long>(expected_tail.size()),
                                       link.names.end()),
              expected_tail)
        << left;
  }
}

TEST_F(GameLoginTest, RoleListWithoutPlayerIdAsksForRoleZero) {
  LinkStandIn link;
  session_.connection.link_state = "online";
  session_.connection.player_id = "";
  EXPECT_EQ(LoadAccountData(session_), 1);
  ASSERT_GE(link.names.size(), 3u);
  EXPECT_EQ(link.names[2], "Mod_Role_Base.get_role_list");
  // An empty player id is sent as the number 0 in the role-list arguments.
  EXPECT_EQ(link.frames[2], BuildRequest("Mod_Role_Base", "get_role_list", "[0]").frame);
}

}  // namespace
