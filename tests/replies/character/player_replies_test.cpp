// Replies of the player module: login, server clock, attributes, assistant information,
// practice, war cool-downs, salary and the player-data updates.
#include "replies/character/player_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// Drives the player reply dispatcher with replies written as JSON text or assembled element by
// element. It checks the player record, the daily counters, the flags, the countdown slots, the
// lines logged under the account's tag and the raw request frames sent. The sink records each
// frame as hex and clears the wait, so a request sent from a handler does not hold it up.
// Numbers(PlayerInfo) flattens every numeric field, so comparing two records reveals any field a
// reply changed that a case did not name.
Json Reply(const std::string& text) {
  Json reply = ParseJson(text);
  EXPECT_TRUE(reply.IsArray()) << text;
  return reply;
}

// A reply of n numbers, element i holding base + i.
Json Numbers(size_t n, int base) {
  Json reply = Json::NewArray();
  for (size_t i = 0; i < n; ++i)
    json_object_array_add(reply.get(), json_object_new_int(base + static_cast<int>(i)));
  return reply;
}

// Every number of the record, so that a test sees what else changed.
std::vector<int64_t> Numbers(const PlayerInfo& p) {
  return {p.level,        p.health,          p.max_health,
          p.power,        p.max_power,       p.ingot,
          p.coins,        p.experience,      p.max_experience,
          p.rank,         p.combat_power,    p.fame,
          p.skill_points, p.partner_count,   p.partner_max,
          p.achievement,  p.pack_size,       p.main_role_id,
          p.vip_level,    p.transport,       p.avatar,
          p.current_town, p.town_key,        p.role_code,
          p.extra_power,  p.max_extra_power, p.max_mission_lock};
}

// json_object_array_put_idx puts value in slot i and releases the element that was there; the
// array owns value from then on.
void Put(Json& reply, size_t i, json_object* value) {
  json_object_array_put_idx(reply.get(), i, value);
}

class PlayerRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  PlayerRepliesTest() {
    session_.connection.account_key = "10001";
    session_.connection.host = "game.example";
    session_.connection.link_state = "online";
    // The own id 812 matches the id used in the login and practice-notice replies.
    session_.connection.player_id = "812";
    // A request "sent" here is answered at once with nothing.
    SetRequestSinkForTests([this](AccountSession& s, const Bytes& frame) {
      sent_.push_back(ToHex(frame));
      s.connection.wait_countdown = 0;
      return true;
    });
  }
  ~PlayerRepliesTest() override { SetRequestSinkForTests(nullptr); }

  SteppingWaitClock clock_{100};
  RecordingLogBox log_;
  AccountSession session_;
  std::vector<std::string> sent_;
};

TEST_F(PlayerRepliesTest, LoginKeepsThePlayerIdOrLogsTheFailure) {
  // Code 9 keeps element 1 as the player id text, a negative one too, while 11, 17 and 13 log
  // their failure lines and other codes log nothing. A double counts as 9 only within a tiny
  // distance of it: 9.00000005 passes, 9.001 does not. A text in either place leaves the id empty.
  struct Case {
    const char* reply;
    const char* player_id;
    std::u8string logged;
  } cases[] = {
      {"[9,812,0,0]", "812", u8""},
      {"[9,-5,0,0]", "-5", u8""},
      {"[11,812,0,0]", "", u8"登陆失败，还未创建角色"},
      {"[17,812,0,0]", "", u8"登陆失败，创建角色已经存在"},
      {"[13,812,0,0]", "", u8"登陆失败，帐号被限制登陆"},
      {"[5,812,0,0]", "", u8""},
      {"[9.00000005,812,0,0]", "812", u8""},
      {"[9.001,812,0,0]", "", u8""},
      {"[9,812,0]", "", u8""},        // too short
      {"[\"9\",812,0,0]", "", u8""},  // a text where the code is
      {"[9,\"812\",0,0]", "", u8""},
  };
  for (const Case& c : cases) {
    // Clearing the id first makes a rejected reply show up as an empty id.
    session_.connection.player_id.clear();
    DispatchPlayerReply(session_, "login", Reply(c.reply));
    EXPECT_EQ(session_.connection.player_id, c.player_id) << c.reply;
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), expected) << c.reply;
  }
}

TEST_F(PlayerRepliesTest, ServerTimeSetsTheClockAndClearsTheWatchdog) {
  // A non-zero watchdog shows the reply clears it; the empty reply below must leave 7 alone.
  session_.countdowns[CountdownSlot::watchdog] = 25;
  DispatchPlayerReply(session_, "server_time", Reply("[1700000000]"));
  EXPECT_EQ(session_.connection.server_time, 1700000000);
  EXPECT_EQ(session_.countdowns[CountdownSlot::watchdog], 0);

  session_.countdowns[CountdownSlot::watchdog] = 7;
  DispatchPlayerReply(session_, "server_time", Reply("[]"));
  EXPECT_EQ(session_.countdowns[CountdownSlot::watchdog], 7);
}

TEST_F(PlayerRepliesTest, PlayerInfoStoresItsFields) {
  Json reply = Numbers(29, 100);  // element i is 100 + i
  Put(reply, 0, json_object_new_string(Gbk(u8"仙人").c_str()));
  Put(reply, 3, json_object_new_double(4294967301.0));     // 2^32 + 5 coins
  Put(reply, 7, json_object_new_double(1099511627776.0));  // 2^40 experience
  // Each field comes from a fixed element, element i holding 100 + i: level 1, ingot 2, coins 3,
  // health 4, and on to fame 20. Coins and experience are 64-bit, so 2^32 + 5 and 2^40 arrive
  // whole.
  DispatchPlayerReply(session_, "get_player_info", reply);
  const PlayerInfo& p = session_.player;
  EXPECT_EQ(p.nickname, Gbk(u8"仙人"));
  EXPECT_EQ(p.level, 101);
  EXPECT_EQ(p.ingot, 102);
  EXPECT_EQ(p.coins, 4294967301);
  EXPECT_EQ(p.health, 104);
  EXPECT_EQ(p.max_health, 105);
  EXPECT_EQ(p.power, 106);
  EXPECT_EQ(p.experience, 1099511627776);
  EXPECT_EQ(p.max_experience, 108);
  EXPECT_EQ(p.current_town, 109);
  EXPECT_EQ(p.vip_level, 113);
  EXPECT_EQ(p.main_role_id, 116);
  EXPECT_EQ(p.role_code, 117);
  EXPECT_EQ(p.town_key, 119);
  EXPECT_EQ(p.fame, 120);
  EXPECT_EQ(p.transport, 0);  // element 12 is not kept
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(PlayerRepliesTest, PlayerInfoNeedsTwentyEightFieldsOfTheirKinds) {
  // Twenty-eight elements, indices 0 to 27, are enough, so fame comes from element 20 as 20.
  Json reply = Numbers(28, 0);  // the last field is not needed
  Put(reply, 0, json_object_new_string("Hero"));
  DispatchPlayerReply(session_, "get_player_info", reply);
  EXPECT_EQ(session_.player.fame, 20);

  // The record is reset so the 27-element reply shows it stores nothing, not even the nickname.
  session_.player = PlayerInfo();
  Json short_reply = Numbers(27, 0);
  Put(short_reply, 0, json_object_new_string("Hero"));
  DispatchPlayerReply(session_, "get_player_info", short_reply);
  EXPECT_EQ(session_.player.nickname, "");
  EXPECT_EQ(session_.player.level, 0);

  // A group where max_health is: what came before stays, nothing after it is stored.
  Json odd = Numbers(29, 100);
  Put(odd, 0, json_object_new_string("Hero"));
  Put(odd, 5, json_object_new_array());
  DispatchPlayerReply(session_, "get_player_info", odd);
  EXPECT_EQ(session_.player.nickname, "Hero");
  EXPECT_EQ(session_.player.health, 104);
  EXPECT_EQ(session_.player.max_health, 0);
  EXPECT_EQ(session_.player.power, 0);
  EXPECT_EQ(session_.player.fame, 0);

  // A number where the nickname is: nothing at all.
  session_.player = PlayerInfo();
  DispatchPlayerReply(session_, "get_player_info", Numbers(29, 100));
  EXPECT_EQ(session_.player.level, 0);
}

TEST_F(PlayerRepliesTest, AssistantInformationFillsTheCounters) {
  // Element k holds 100 + k, so each expected value names its element: arena_challenges_left 116
  // is r[16], the arena countdown 117 is r[17].
  Json reply = Numbers(33, 100);
  json_object_array_add(reply.get(), json_object_new_array());  // the group r[33]
  DispatchPlayerReply(session_, "get_game_assistant_info", reply);
  const PlayerInfo& p = session_.player;
  const DailyCounters& d = session_.counters;
  EXPECT_EQ(p.rank, 100);
  EXPECT_EQ(p.combat_power, 101);
  EXPECT_EQ(p.fame, 102);
  EXPECT_EQ(p.skill_points, 103);
  EXPECT_EQ(p.partner_count, 104);
  EXPECT_EQ(p.partner_max, 105);
  EXPECT_EQ(session_.flags.salary_available, 1);  // r[13] is 113
  EXPECT_EQ(d.fate_hunts_left, 114);
  EXPECT_EQ(d.faction_incense_left, 115);
  EXPECT_EQ(d.arena_challenges_left, 116);
  EXPECT_EQ(session_.countdowns[CountdownSlot::arena], 117);
  EXPECT_EQ(d.escorts_left, 118);
  EXPECT_EQ(d.flowers_left, 120);
  EXPECT_EQ(d.herb_dew, 122);
  EXPECT_EQ(p.achievement, 124);
  EXPECT_EQ(d.roll_cake_rolls_left, 126);
  EXPECT_EQ(d.worship_incense_left, 127);
  EXPECT_EQ(d.peaches_left, 129);
  EXPECT_EQ(d.pet_feeds_left, 132);

  // salary_available is 0 only when r[13] is 1; 0, 2 and 113 all give 1.
  struct Case {
    int r13;
    int salary_available;
  } cases[] = {{1, 0}, {0, 1}, {2, 1}};
  for (const Case& c : cases) {
    Json r = Numbers(33, 0);
    Put(r, 13, json_object_new_int(c.r13));
    session_.flags.salary_available = -1;
    DispatchPlayerReply(session_, "get_game_assistant_info", r);
    EXPECT_EQ(session_.flags.salary_available, c.salary_available) << c.r13;
  }

  // A 32-element reply is too short and leaves the sentinel rank −1.
  session_.player.rank = -1;
  DispatchPlayerReply(session_, "get_game_assistant_info", Numbers(32, 0));
  EXPECT_EQ(session_.player.rank, -1);
}

TEST_F(PlayerRepliesTest, PracticeDataSetsTimeLeftAndPractising) {
  // Element 2 goes to the practice countdown and element 3 to combat_power; a time of 100 sets
  // practising to 1, a time of 0 sets it to 0.
  struct Case {
    const char* reply;
    int32_t practice;
    int32_t practising;
  } cases[] = {
      {"[0,0,100,5000]", 100, 1},
      {"[0,0,0,5000]", 0, 0},
  };
  for (const Case& c : cases) {
    // The flag starts opposite to the expected value so each case proves it was written.
    session_.flags.practising = 1 - c.practising;
    DispatchPlayerReply(session_, "get_practice_data", Reply(c.reply));
    EXPECT_EQ(session_.countdowns[CountdownSlot::practice], c.practice) << c.reply;
    EXPECT_EQ(session_.flags.practising, c.practising) << c.reply;
    EXPECT_EQ(session_.player.combat_power, 5000) << c.reply;
  }
}

TEST_F(PlayerRepliesTest, PracticeNotices) {
  const std::string ask_practice_data = "00 00 00 02 00 25";
  // Code 76 sets practising and asks for the practice data only when the countdown is 0. 77 for
  // the own id sets 28800 and practising, and 78 ends any practice, zeroing the countdown. 79 ends
  // only the own practice. Codes naming another id leave the countdown as it was.
  struct Case {
    const char* name;
    const char* reply;
    int32_t practice_before;
    int32_t practising;
    int32_t practice;
    std::u8string logged;
    std::vector<std::string> sent;
    std::string own_id = "812";
  } cases[] = {
      {"update while time is known", "[76,812]", 120, 1, 120, u8"", {}},
      {"update without time asks for it", "[76,812]", 0, 1, 0, u8"", {ask_practice_data}},
      {"start of the own practice", "[77,812]", 0, 1, 28800, u8"开始修炼", {}},
      {"start of another player's", "[77,99]", 50, 0, 50, u8"", {}},
      {"finish whoever it names", "[78,99]", 50, 0, 0, u8"结束修炼", {}},
      {"cancel of the own practice", "[79,812]", 50, 0, 0, u8"取消修炼", {}},
      {"cancel of another player's", "[79,99]", 50, 0, 50, u8"", {}},
      {"another code", "[80,812]", 50, 0, 50, u8"", {}},
      {"too short", "[77]", 50, 0, 50, u8"", {}},
      // Before the login's reply the own id is unknown: it is nobody's, not the id 0.
      {"start before the own id is known", "[77,0]", 50, 0, 50, u8"", {}, ""},
      {"cancel before the own id is known", "[79,0]", 50, 0, 50, u8"", {}, ""},
      {"finish before the own id is known", "[78,0]", 50, 0, 0, u8"结束修炼", {}, ""},
  };
  for (const Case& c : cases) {
    session_.connection.player_id = c.own_id;
    session_.flags.practising = 0;
    session_.countdowns[CountdownSlot::practice] = c.practice_before;
    sent_.clear();
    DispatchPlayerReply(session_, "practice_notify", Reply(c.reply));
    EXPECT_EQ(session_.flags.practising, c.practising) << c.name;
    EXPECT_EQ(session_.countdowns[CountdownSlot::practice], c.practice) << c.name;
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), expected) << c.name;
    EXPECT_EQ(sent_, c.sent) << c.name;
  }
  // These still name the practice-data request, the only request these cases send.
  EXPECT_EQ(session_.connection.awaited_module, "Mod_Player_Base");
  EXPECT_EQ(session_.connection.awaited_action, "get_practice_data");
}

TEST_F(PlayerRepliesTest, WarCooldownGoesToTheSlotOfTheActivityAsked) {
  // The battle slot always takes the value, and so does the slot of war_activity; an activity
  // outside the table, 99, falls to mission_war.
  struct Case {
    int32_t activity;
    CountdownSlot slot;
  } cases[] = {
      {13, CountdownSlot::mission_war}, {17, CountdownSlot::peach_war},
      {19, CountdownSlot::tower_war},   {20, CountdownSlot::zodiac_war},
      {23, CountdownSlot::heroes_war},  {99, CountdownSlot::mission_war},
  };
  for (const Case& c : cases) {
    session_.countdowns = Countdowns();
    session_.activity.war_activity = c.activity;
    DispatchPlayerReply(session_, "get_player_war_cd_time", Reply("[35]"));
    // Comparing the whole value arrays shows no other slot changed.
    Countdowns expected;
    expected[CountdownSlot::battle] = 35;
    expected[c.slot] = 35;
    EXPECT_EQ(session_.countdowns.values, expected.values) << c.activity;
  }
}

TEST_F(PlayerRepliesTest, SalaryCodesAreLogged) {
  // Code 71 logs element 1 as the amount, and 72 to 74 log fixed lines. Any other code is logged
  // with its number, and 71 without the amount logs nothing.
  struct Case {
    const char* reply;
    std::string logged;
  } cases[] = {
      {"[71,500]", Gbk(u8"领取工资:500")},        {"[72,0]", Gbk(u8"领取工资失败,已接领取过")},
      {"[73,0]", Gbk(u8"领取工资失败,未到等级")}, {"[74,0]", Gbk(u8"领取工资失败")},
      {"[5,0]", Gbk(u8"领取工资失败,5")},
  };
  for (const Case& c : cases) {
    DispatchPlayerReply(session_, "get_player_camp_salary", Reply(c.reply));
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), std::vector<std::string>{c.logged}) << c.reply;
  }
  DispatchPlayerReply(session_, "get_player_camp_salary", Reply("[71]"));
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

TEST_F(PlayerRepliesTest, PlayerDataUpdatesChangeTheAttributes) {
  struct Case {
    const char* reply;
    // One of the two member pointers is set per case, naming a 32- or 64-bit field, so the
    // expected record differs from a blank one only there.
    int32_t PlayerInfo::*field32;
    int64_t PlayerInfo::*field64;
    int64_t value;
  } cases[] = {
      {"[[[19,45.0]]]", &PlayerInfo::level, nullptr, 45},
      {"[[[20,100.0],[20,250.0]]]", &PlayerInfo::ingot, nullptr, 250},
      {"[[[21,4294967306.0]]]", nullptr, &PlayerInfo::coins, 4294967306},
      {"[[[22,2147483648.0]]]", &PlayerInfo::health, nullptr, -2147483648LL},
      {"[[[23,4294967306.0]]]", &PlayerInfo::max_health, nullptr, 10},
      {"[[[24,-3.0]]]", &PlayerInfo::power, nullptr, -3},
      {"[[[26,1099511627776.0]]]", nullptr, &PlayerInfo::experience, 1099511627776},
      {"[[[27,900.0]]]", &PlayerInfo::max_experience, nullptr, 900},
      {"[[[48,7.0]]]", &PlayerInfo::town_key, nullptr, 7},
      {"[[[37,12.0]]]", &PlayerInfo::fame, nullptr, 12},
      {"[[[39,3.0]]]", &PlayerInfo::vip_level, nullptr, 3},
      {"[[[42,66.0]]]", &PlayerInfo::skill_points, nullptr, 66},
      {"[[[19],[19,8.0]]]", &PlayerInfo::level, nullptr, 8},  // a short entry is skipped
  };
  // Entries are code–value pairs inside element 0, applied in order so a later one wins (250 over
  // 100). 32-bit fields keep the low 32 bits: 2147483648 becomes −2147483648, and 4294967306,
  // which is 2^32 + 10, becomes 10.
  for (const Case& c : cases) {
    session_.player = PlayerInfo();
    DispatchPlayerReply(session_, "update_player_data", Reply(c.reply));
    PlayerInfo expected;
    if (c.field32) expected.*c.field32 = static_cast<int32_t>(c.value);
    if (c.field64) expected.*c.field64 = c.value;
    EXPECT_EQ(Numbers(session_.player), Numbers(expected)) << c.reply;
  }

  // Codes with no numeric field in the record, an empty entry list and replies without one leave
  // every number as it was.
  const char* unchanged[] = {
      "[[[99,7.0]]]", "[[[56,600.0]]]", "[[[30,1.0],[43,2.0]]]", "[[]]", "[]", "[5]"};
  for (const char* reply : unchanged) {
    session_.player = PlayerInfo();
    DispatchPlayerReply(session_, "update_player_data", Reply(reply));
    EXPECT_EQ(Numbers(session_.player), Numbers(PlayerInfo())) << reply;
  }

  // An entry of another shape stops the walk; what came before it stays.
  session_.player = PlayerInfo();
  DispatchPlayerReply(session_, "update_player_data", Reply("[[[19,5.0],[\"x\",6.0],[20,7.0]]]"));
  EXPECT_EQ(session_.player.level, 5);
  EXPECT_EQ(session_.player.ingot, 0);
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
  EXPECT_TRUE(sent_.empty());
}

// Matching is exact and case-sensitive: only server_time itself sets the clock.
TEST_F(PlayerRepliesTest, ActionsAreMatchedExactly) {
  const char* ignored[] = {"Server_time", "server_time ", "SERVER_TIME", "time", ""};
  for (const char* action : ignored) {
    DispatchPlayerReply(session_, action, Reply("[42]"));
    EXPECT_FALSE(session_.connection.server_time.has_value()) << action;
  }
  // Neither of these replies logs a line.
  DispatchPlayerReply(session_, "player_first_init", Reply("[]"));
  DispatchPlayerReply(session_, "player_get_online_gift", Reply("[]"));
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

}  // namespace
