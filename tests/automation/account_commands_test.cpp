// The work commands of the account menu on a listed session.
#include "automation/account_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_settings.h"
#include "core/main_timers.h"
#include "platform/wait_pumping.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Each test gets one listed session in row 1. The fixture's cycle hook counts how many passes the
// commands ask for.
class AccountCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseAllSessions();
    g_main_timer_ticks.cycle = [this] { ++passes_; };
    AccountSession login;
    login.connection.account_key = "10001";
    AddSession(login);
    session_ = g_sessions[0].get();
  }
  void TearDown() override {
    // Queued work that the last command posted runs here, before the timer hooks and sessions are
    // cleared.
    WaitPumping(0);
    g_main_timer_ticks = {};
    ReleaseAllSessions();
  }

  ScopedRunDirectory run_directory_;
  AccountSession* session_ = nullptr;
  int passes_ = 0;
};

// Every case starts from row time "77" and link "kept". For example, StartWork on a running row
// changes nothing and asks for no pass; PauseWork sets a 180 countdown.
TEST_F(AccountCommandsTest, EachCommandSetsRowCountdownAndLinkState) {
  struct Case {
    const char8_t* before;
    void (*command)(AccountSession&);
    const char8_t* state;
    const char* time;
    const char* link;
    int passes;
  } cases[] = {
      {u8"暂停运行", StartWork, u8"正常运行", "", "on", 1},
      {u8"停止工作", StartWork, u8"正常运行", "", "on", 1},
      {u8"正常运行", StartWork, u8"正常运行", "77", "kept", 0},
      {u8"正常运行", PauseWork, u8"暂停运行", "180", "off", 0},
      {u8"停止工作", PauseWork, u8"暂停运行", "180", "off", 0},
      {u8"正常运行", StopWork, u8"停止工作", "0", "off", 0},
      {u8"连接断开", StopWork, u8"停止工作", "0", "off", 0},
  };
  for (const Case& c : cases) {
    SetRowState(1, Gbk(c.before));
    SetRowTime(1, "77");
    session_->connection.link_state = "kept";
    passes_ = 0;
    c.command(*session_);
    // Commands may post their pass request, so events are served before passes_ is read.
    WaitPumping(0);
    EXPECT_EQ(RowState(1), Gbk(c.state)) << reinterpret_cast<const char*>(c.before);
    EXPECT_EQ(RowTime(1), c.time) << reinterpret_cast<const char*>(c.before);
    EXPECT_EQ(session_->connection.link_state, c.link);
    EXPECT_EQ(passes_, c.passes);
  }
}

// A disconnected row takes its auto-reconnect switch back from the file (the user may have
// cleared it in memory to play in the browser), and is not reconnected by the command itself.
TEST_F(AccountCommandsTest, StartOnADisconnectedRowRereadsAutoReconnect) {
  for (int32_t in_file : {1, 0}) {
    session_->settings.auto_reconnect = in_file;
    ASSERT_EQ(SaveAccountSettings(*session_), 1);
    // Memory holds the opposite value of the file, so the check can only pass if StartWork read
    // the file again.
    session_->settings.auto_reconnect = 1 - in_file;
    SetRowState(1, kRunStateDisconnected);
    StartWork(*session_);
    EXPECT_EQ(session_->settings.auto_reconnect, in_file);
    EXPECT_EQ(RowState(1), Gbk(u8"正常运行"));
  }
}

}  // namespace
