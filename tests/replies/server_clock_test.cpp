// A listed session's server clock before and after the server tells it: the second timer runs
// only a clock the server told, and the replies that turn times into countdowns do so with this
// computer's clock meanwhile, never with a clock counted up from 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "replies/character/multiple_mission_replies.h"
#include "replies/character/player_replies.h"
#include "replies/events/heroes_war_replies.h"
#include "replies/events/take_bible_replies.h"
#include "replies/events/world_boss_replies.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

constexpr int64_t kComputerNow = 1710000000;

Json Reply(const std::string& text) {
  Json reply = ParseJson(text);
  EXPECT_TRUE(reply.IsArray()) << text;
  return reply;
}

std::string N(int64_t value) { return std::to_string(value); }

class ServerClockTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  void SetUp() override {
    ReleaseAllSessions();
    SetComputerClockSource([] { return kComputerNow; });
    SetRequestSinkForTests([](AccountSession& s, const Bytes&) {
      s.connection.wait_countdown = 0;
      return true;
    });
    AccountSession login;
    login.connection.account_key = "10001";
    login.connection.host = "127.0.0.1";
    const int32_t n = AddSession(login);
    session_ = g_sessions[static_cast<size_t>(n - 1)];
    session_->connection.link_state = "online";
    session_->connection.player_id = "812";
  }
  void TearDown() override {
    ReleaseAllSessions();
    SetRequestSinkForTests(nullptr);
    SetComputerClockSource(nullptr);
  }

  int32_t& Countdown(CountdownSlot slot) { return session_->countdowns[slot]; }

  // The four replies that turn a time into a countdown, each a window or an arrival 600 s
  // (the boss 10 minutes) after `now`.
  void ReplyWithTimesAfter(int64_t now) {
    AccountSession& s = *session_;
    OnMultipleMission_get_multiple_mission_status(
        s, Reply("[0,[[" + N(now + 600) + "," + N(now + 1200) + "]]]"));
    OnHeroesWar_get_heroes_open_time(s,
                                     Reply("[0,[[" + N(now + 600) + "," + N(now + 1200) + "]]]"));
    OnTakeBible_open_take_bible(s, Reply("[[[812,3,0," + N(now + 600) + ",0,0,0]],0,3,1,2,0,0,0,0]"));
    const int64_t boss_start = GameTimeAt(now).day_seconds + 600;
    OnWorldBoss_get_world_boss_list(s, Reply("[[[2,7,0,0,0," + N(boss_start) + ",0,0,0,0,0]]]"));
    ASSERT_TRUE(WaitForFibers());
  }

  RecordingLogBox log_;
  std::shared_ptr<AccountSession> session_;
};

TEST_F(ServerClockTest, TicksBeforeTheServerTimeLeaveTheClockUnknown) {
  for (int i = 0; i < 3; ++i) OnSecondTimer();
  EXPECT_FALSE(ServerSeconds(*session_).has_value());
  EXPECT_EQ(SessionNowSeconds(*session_), kComputerNow);

  ReplyWithTimesAfter(kComputerNow);
  // Every one goes by this computer's clock meanwhile: a countdown left at 0 would read "now".
  for (CountdownSlot slot : {CountdownSlot::team_dungeon, CountdownSlot::heroes_war,
                             CountdownSlot::escort_arrival, CountdownSlot::world_boss})
    EXPECT_EQ(Countdown(slot), 600) << static_cast<int>(slot);
}

TEST_F(ServerClockTest, TheServerTimeReplySetsTheClockAndTheTicksRunIt) {
  const int64_t server_now = kComputerNow - 5000;  // the computer's clock is off
  OnPlayer_server_time(*session_, Reply("[" + N(server_now - 3) + "]"));
  for (int i = 0; i < 3; ++i) OnSecondTimer();
  ASSERT_TRUE(ServerSeconds(*session_).has_value());
  EXPECT_EQ(*ServerSeconds(*session_), server_now);
  EXPECT_EQ(SessionNowSeconds(*session_), server_now);

  ReplyWithTimesAfter(server_now);
  for (CountdownSlot slot : {CountdownSlot::team_dungeon, CountdownSlot::heroes_war,
                             CountdownSlot::escort_arrival, CountdownSlot::world_boss})
    EXPECT_EQ(Countdown(slot), 600) << static_cast<int>(slot);
}

}  // namespace
