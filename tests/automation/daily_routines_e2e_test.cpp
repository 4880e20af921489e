// The small daily routines and the daily boxes against small game models on the loopback game
// server: what each pass sends, in order, what it logs and what it leaves in the session.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "automation/claim_rewards.h"
#include "automation/faction_incense.h"
#include "automation/feed_pet_animal.h"
#include "automation/get_peach.h"
#include "automation/qzone_login_gift.h"
#include "automation/roll_cake.h"
#include "automation/send_flower.h"
#include "automation/tower.h"
#include "automation/travel_event.h"
#include "automation/worship_mars.h"
#include "automation/yellow_gift.h"
#include "automation/zodiac.h"
#include "core/account_list.h"
#include "core/feature_guard.h"
#include "core/protocol.h"
#include "platform/fiber.h"
#include "platform/wait_pumping.h"
#include "requests/player_requests.h"
#include "tests/fakes/fake_game_server.h"
#include "tests/fakes/fake_link.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// The log without the time in front of each line.
std::string Untimed(const std::string& log) {
  // Drops each "[hh:mm:ss] " stamp, an 11-character run with '[', two ':', ']' and a space in
  // place, so "[12:00:05] [10001]x" becomes "[10001]x"; only those five positions are checked, and
  // all other text passes through unchanged.
  std::string out;
  for (size_t at = 0; at < log.size();) {
    if (log[at] == '[' && at + 11 <= log.size() && log[at + 3] == ':' && log[at + 6] == ':' &&
        log[at + 9] == ']' && log[at + 10] == ' ') {
      at += 11;
      continue;
    }
    out += log[at++];
  }
  return out;
}

constexpr char kPlayer[] = "Mod_Player_Base";
constexpr char kFlower[] = "Mod_SendFlower_Base";
constexpr char kFriend[] = "Mod_Friend_Base";
constexpr char kPet[] = "Mod_PetAnimal_Base";
constexpr char kPeach[] = "Mod_GetPeach_Base";
constexpr char kZodiac[] = "Mod_Zodiac_Base";
constexpr char kDice[] = "Mod_RollCake_Base";
constexpr char kBoxes[] = "Mod_Assistant_Base";

using Strings = std::vector<std::string>;

// "Module.action values", the module without "Mod_" and "_Base".
Strings Records(const FakeGameServer& server) {
  Strings records;
  for (const FakeRequest& r : server.Requests()) {
    // Removes the four characters of "Mod_" and the five of "_Base", so every module must be named
    // in that form: "Mod_Player_Base" turns into "Player".
    std::string module = r.module.substr(4, r.module.size() - 9);
    records.push_back(module + "." + r.action + " " + r.values);
  }
  return records;
}

std::string Lines(std::initializer_list<const char8_t*> texts) {
  std::string lines;
  // Each line as the log writes it: the account "10001" in brackets, the GBK text and CRLF, ready
  // to compare with Untimed output.
  for (const char8_t* t : texts) lines += "[10001]" + Gbk(t) + "\r\n";
  return lines;
}

class DailyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }

  // SetZeroReplies is not called here; the one test that needs it calls it itself, and the peach,
  // dice and box fixtures add their responders on top of this setup.
  void SetUp() override {
    ReleaseAllSessions();
    server_ = std::make_unique<FakeGameServer>();
    session_ = ListFakeSession("10001", *server_);
    ASSERT_TRUE(OpenFakeLink(*session_, *server_));
    session_->connection.player_id = "812";
  }
  void TearDown() override { ReleaseAllSessions(); }

  // Keeps the answers and the session and clears only requests and log, so each case of a loop
  // sees only its own traffic.
  void Restart() {
    server_->ClearRequests();
    log_.text.clear();
  }

  SteppingWaitClock clock_{20};
  WaitCountdownTicker ticker_{50};
  RecordingLogBox log_;
  std::unique_ptr<FakeGameServer> server_;
  std::shared_ptr<AccountSession> session_;
  std::mutex mutex_;  // guards the models the responders read on the server's thread
};

// ---- Flowers

std::string FriendEntry(int id, const std::string& name) {
  return "[" + std::to_string(id) + ",\"" + name + "\",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
}

// No target sends to the first ranked player, 5001; a target not yet a friend is added and the
// list read again before sending; "Yi" does not match "yi", so the add is tried, refused and no
// flower goes; no flowers left or an empty ranking sends no flower.
TEST_F(DailyTest, FlowersGoToTheRankingsFirstOrToTheNamedFriend) {
  struct Case {
    const char* what;
    std::string target;
    int32_t count;
    int32_t flowers;
    std::vector<std::pair<int, std::string>> friends;
    bool empty_ranking;
    Strings records;
    std::string log;
  } cases[] = {
      {"ranking", "", 1, 2, {}, false,
       {"SendFlower.send_flower_ranking []", "SendFlower.send_player_flower [5001,1]"},
       Lines({u8"送花成功"})},
      {"new friend", Gbk(u8"乙"), 3, 2, {}, false,
       {"Friend.get_friend_list [12]", Gbk(u8"Friend.add_friend [\"乙\"]"),
        "Friend.get_friend_list [12]", "SendFlower.send_player_flower [5002,3]"},
       Lines({u8"添加好友成功", u8"送花成功"})},
      {"friend already", Gbk(u8"甲"), 2, 1, {{5001, Gbk(u8"甲")}}, false,
       {"Friend.get_friend_list [12]", "SendFlower.send_player_flower [5001,2]"},
       Lines({u8"送花成功"})},
      {"names differ in case", "Yi", 1, 1, {{6001, "yi"}}, false,
       {"Friend.get_friend_list [12]", "Friend.add_friend [\"Yi\"]", "Friend.get_friend_list [12]"},
       Lines({u8"添加好友失败"})},
      {"no flowers", "", 1, 0, {}, false, {}, ""},
      {"empty ranking", "", 1, 1, {}, true, {"SendFlower.send_flower_ranking []"}, ""},
  };
  // Read by the responders below under mutex_; each case writes them under the same lock.
  std::vector<std::pair<int, std::string>> friends;
  bool empty_ranking = false;
  FakeGameServer& f = *server_;
  f.AnswerWith(kFlower, "send_flower_ranking", [&](const FakeRequest&) {
    std::lock_guard lock(mutex_);
    return FakeAnswer{FakeSend{f.Frame(
        kFlower, "send_flower_ranking",
        empty_ranking ? std::string("[[]]")
                      : Gbk(u8"[[[5001,\"甲\",9,0],[5002,\"乙\",8,0]]]"))}};
  });
  f.AnswerWith(kFriend, "get_friend_list", [&](const FakeRequest&) {
    std::lock_guard lock(mutex_);
    std::string group;
    for (const auto& [id, name] : friends) group += (group.empty() ? "" : ",") + FriendEntry(id, name);
    return FakeAnswer{FakeSend{f.Frame(kFriend, "get_friend_list", "[[" + group + "]]")}};
  });
  // Only the players of the ranking exist.
  f.AnswerWith(kFriend, "add_friend", [&](const FakeRequest& r) {
    std::lock_guard lock(mutex_);
    bool added = false;
    for (auto [id, name] : {std::pair{5001, Gbk(u8"甲")}, std::pair{5002, Gbk(u8"乙")}}) {
      if (r.values != "[\"" + name + "\"]") continue;
      // A successful add joins the list, so the second get_friend_list finds the new friend and
      // the flower goes to its id.
      friends.emplace_back(id, name);
      added = true;
    }
    // A name outside the ranking gets code 1, and that case expects the failed-add line.
    return FakeAnswer{FakeSend{f.Frame(kFriend, "add_friend", added ? "[0]" : "[1]")}};
  });
  f.Reply(kFlower, "send_player_flower", "[0]");
  for (const Case& c : cases) {
    Restart();
    {
      std::lock_guard lock(mutex_);
      friends = c.friends;
      empty_ranking = c.empty_ranking;
    }
    session_->settings.auto_send_flowers = 1;
    session_->settings.flower_count = c.count;
    session_->settings.flower_target_player = c.target;
    session_->counters.flowers_left = c.flowers;
    RunSendFlower(*session_);
    EXPECT_EQ(Records(*server_), c.records) << c.what;
    EXPECT_EQ(Untimed(log_.text), c.log) << c.what;
  }
  EXPECT_EQ(ticker_.expired(), 0);
}

// ---- Salary and the arena reward

// A refused claim is made again on the next pass; only a granted one ends it.
TEST_F(DailyTest, ArenaRewardOfANoticeIsClaimedUntilTaken) {
  struct Case {
    const char* what;
    const char* reply;  // nullptr: no reply
    Strings next_pass;
  } cases[] = {
      {"taken", "[4,[]]", {}},
      {"refused", "[5,[]]", {"Item.player_get_super_gift [12]"}},
      {"no reply", nullptr, {"Item.player_get_super_gift [12]"}},
  };
  // The salary is asked only while salary_available is 1; the second pass of each case turns it
  // off so only the arena claim can show.
  server_->Reply(kPlayer, "get_player_camp_salary", "[71,500]");
  session_->settings.auto_claim_awards = 1;
  session_->player.rank = 12;
  for (const Case& c : cases) {
    Restart();
    if (c.reply) {
      server_->Reply("Mod_Item_Base", "player_get_super_gift", c.reply);
    } else {
      server_->Silence("Mod_Item_Base", "player_get_super_gift");
    }
    session_->flags.salary_available = 1;
    // The notice names rank 12, matching player.rank; the flag is raised only once the push has
    // been read, hence the wait before the pass.
    server_->Push(server_->Frame("Mod_Notify_Base", "update_player_super_gift",
                                 Gbk(u8"[[[1,2,3,\"竞技场[排名12]\"]]]")));
    ASSERT_TRUE(
        WaitPumpingUntil([&] { return session_->flags.arena_reward_available == 1; }, 5000));
    RunClaimRewards(*session_);
    EXPECT_EQ(Records(*server_), (Strings{"Player.get_player_camp_salary []",
                                          "Item.player_get_super_gift [12]"}))
        << c.what;
    Restart();
    session_->flags.salary_available = 0;
    RunClaimRewards(*session_);
    // Gives a late request time to reach the server before the records are compared.
    WaitPumping(100);
    EXPECT_EQ(Records(*server_), c.next_pass) << c.what;
  }
  // With auto_claim_awards 0 nothing is sent even though salary_available is 1.
  Restart();
  session_->flags.salary_available = 1;
  session_->settings.auto_claim_awards = 0;
  RunClaimRewards(*session_);
  WaitPumping(100);
  EXPECT_EQ(server_->RequestCount(), 0u);
}

// ---- Zone and yellow-diamond gifts

TEST_F(DailyTest, ZoneGiftIsClaimedOncePerDay) {
  server_->Reply("Mod_Qzone_Base", "get_can_get_login_gift", "[5,1]");
  // The check reply's first value 5 is sent back with the claim and stored as zone_gift_level.
  server_->Reply("Mod_Qzone_Base", "get_login_gift", "[5,0]");
  session_->settings.auto_zone_sign_in = 1;
  for (int day = 1; day <= 2; ++day) {
    Restart();
    session_->flags.zone_gift_available = 1;  // the daily reset's value
    RunQzoneLoginGift(*session_);
    EXPECT_EQ(Records(*server_),
              (Strings{"Qzone.get_can_get_login_gift []", "Qzone.get_login_gift [5]"}))
        << day;
    EXPECT_EQ(session_->flags.zone_gift_available, 0);
    EXPECT_EQ(session_->flags.zone_gift_level, 5);
    // The flag is now 0, so a second pass on the same day sends nothing.
    Restart();
    RunQzoneLoginGift(*session_);
    WaitPumping(100);
    EXPECT_EQ(server_->RequestCount(), 0u) << day;
  }
  // Nothing to take today: no claim.
  Restart();
  server_->Reply("Mod_Qzone_Base", "get_can_get_login_gift", "[5,2]");
  session_->flags.zone_gift_available = 1;
  RunQzoneLoginGift(*session_);
  EXPECT_EQ(Records(*server_), (Strings{"Qzone.get_can_get_login_gift []"}));
}

TEST_F(DailyTest, YellowAwardIsClaimedOncePerDayByMembers) {
  server_->Reply("Mod_YellowGift_Base", "yellow_gift_info", "[0,0]");
  server_->Reply("Mod_YellowGift_Base", "get_yellow_day_award", "[0]");
  session_->settings.auto_yellow_diamond_gift = 1;
  // With login_params[7] at "1" the award is claimed; the end of the test sets it to "0" and only
  // the info goes out.
  session_->connection.login_params[7] = "1";
  session_->connection.login_params[8] = "0";
  for (int day = 1; day <= 2; ++day) {
    Restart();
    // Raised for each day as a daily reset would, and cleared by the successful claim.
    session_->flags.yellow_gift_available = 1;
    RunYellowGift(*session_);
    EXPECT_EQ(Records(*server_), (Strings{"YellowGift.yellow_gift_info []",
                                          "YellowGift.get_yellow_day_award []"}))
        << day;
    EXPECT_EQ(Untimed(log_.text), Lines({u8"领取黄钻奖励成功"})) << day;
    EXPECT_EQ(session_->flags.yellow_gift_available, 0);
    Restart();
    RunYellowGift(*session_);
    WaitPumping(100);
    EXPECT_EQ(server_->RequestCount(), 0u) << day;
  }
  Restart();
  session_->connection.login_params[7] = "0";
  session_->flags.yellow_gift_available = 1;
  RunYellowGift(*session_);
  EXPECT_EQ(Records(*server_), (Strings{"YellowGift.yellow_gift_info []"}));
}

// ---- Travel events

TEST_F(DailyTest, OneTravelEventPerPass) {
  server_->Reply("Mod_TravelEvent_Base", "get_event_and_answer",
                 Gbk(u8"[77,\"事件\",[[11,\"甲\",\"乙\"]],0]"));
  server_->Reply("Mod_TravelEvent_Base", "answer_travel_event", Gbk(u8"[\"无事\",[],1,5,600,0]"));
  session_->settings.auto_travel_event = 1;
  // With 0 or -1 events left nothing is sent; with 1 left one event is fetched and answered with
  // its id 77 and the first value of its only entry, 11, even though the travel_event countdown is
  // at 300.
  for (int32_t left : {0, -1}) {
    session_->counters.travel_events_left = left;
    RunTravelEvent(*session_);
  }
  WaitPumping(100);
  EXPECT_EQ(server_->RequestCount(), 0u);
  session_->counters.travel_events_left = 1;
  session_->countdowns[CountdownSlot::travel_event] = 300;
  RunTravelEvent(*session_);
  EXPECT_EQ(Records(*server_), (Strings{"TravelEvent.get_event_and_answer []",
                                        "TravelEvent.answer_travel_event [77,11]"}));
}

// ---- Pet

struct PetModel {
  // The count each reply reports; it falls by one per feed only while counts_down holds.
  int left = 0;
  bool counts_down = true;
  int lower_coins_after = 0;  // the n-th feed's reply comes after a push of 9000 coins
  int silent_from = 0;        // the n-th feed and later get no reply
  // Feeds answered so far; compared with lower_coins_after to place the coin push before that
  // reply.
  int feeds = 0;
};

// Traces: 3 falling to 0 gives 3 feeds; a count stuck at 5 stops after 5, the session's start; a
// count stuck at 1000 stops at 50; 10000 coins allow no feed; 9000 coins pushed before the first
// reply stop feeding after one.
TEST_F(DailyTest, PetFeedingEndsOnTheCountsAndTheBound) {
  struct Case {
    const char* what;
    int start;
    bool counts_down;
    int64_t coins;
    int lower_coins_after;
    int feeds;
  } cases[] = {
      {"counting down", 3, true, 20000, 0, 3},
      {"count that never falls", 5, false, 20000, 0, 5},
      {"a thousand left", 1000, false, 20000, 0, 50},
      {"coins at the limit", 3, true, 10000, 0, 0},
      {"coins pushed below", 3, true, 20000, 1, 1},
  };
  PetModel model;
  FakeGameServer& f = *server_;
  f.AnswerWith(kPet, "feed_pet_animal", [&](const FakeRequest&) {
    std::lock_guard lock(mutex_);
    ++model.feeds;
    if (model.counts_down) --model.left;
    Bytes bytes;
    if (model.feeds == model.lower_coins_after)
      bytes += f.Frame(kPlayer, "update_player_data", "[[[21,9000]]]");
    bytes += f.Frame(kPet, "feed_pet_animal",
                     "[0,0,0,0,0,0," + std::to_string(model.left) + ",0]");
    return FakeAnswer{FakeSend{bytes}};
  });
  session_->settings.auto_feed_pet = 1;
  for (const Case& c : cases) {
    Restart();
    {
      std::lock_guard lock(mutex_);
      // Aggregate order is left, counts_down, lower_coins_after; silent_from and feeds start at 0.
      model = PetModel{c.start, c.counts_down, c.lower_coins_after};
    }
    session_->counters.pet_feeds_left = c.start;
    session_->player.coins = c.coins;
    RunFeedPetAnimal(*session_);
    WaitPumping(100);
    EXPECT_EQ(server_->CountOf(kPet, "feed_pet_animal"), c.feeds) << c.what;
    if (c.feeds > 0) {
      // The first feed carries values [0].
      EXPECT_EQ(Records(*server_).front(), "PetAnimal.feed_pet_animal [0]") << c.what;
    }
  }
  EXPECT_EQ(ticker_.expired(), 0);
}

// The second feed is never answered, and a timer removes the account while the routine waits on
// it; the routine must return with the session marked removed and send nothing more.
TEST_F(DailyTest, RemovalWhileAFeedWaitsEndsTheFeeding) {
  int feeds = 0;
  FakeGameServer& f = *server_;
  f.AnswerWith(kPet, "feed_pet_animal", [&](const FakeRequest&) {
    std::lock_guard lock(mutex_);
    if (++feeds >= 2) return FakeAnswer{};  // held back
    return FakeAnswer{FakeSend{f.Frame(kPet, "feed_pet_animal", "[0,0,0,0,0,0,4,0]")}};
  });
  QTimer remover;
  // Fires every 10 ms from the event loop, which runs while the routine waits, and calls
  // RemoveAccount(1) once the second feed has arrived.
  QObject::connect(&remover, &QTimer::timeout, [&] {
    if (server_->CountOf(kPet, "feed_pet_animal") < 2) return;
    remover.stop();
    RemoveAccount(1);
  });
  remover.start(10);
  session_->settings.auto_feed_pet = 1;
  session_->counters.pet_feeds_left = 5;
  session_->player.coins = 50000;
  RunFeedPetAnimal(*session_);
  EXPECT_TRUE(session_->removed);
  // The session leaves g_sessions only later, hence the wait for the list to empty.
  EXPECT_TRUE(WaitPumpingUntil([] { return g_sessions.empty(); }, 5000));
  WaitPumping(200);
  EXPECT_EQ(server_->CountOf(kPet, "feed_pet_animal"), 2);
  // Exactly two requests in all: nothing follows the held feed.
  EXPECT_EQ(server_->RequestCount(), 2u);
}

// ---- Incense

TEST_F(DailyTest, IncenseKindFollowsTheVipLevel) {
  server_->Reply("Mod_Faction_Base", "incense", "[29]");
  server_->Reply("Mod_WorshipMars_Base", "incense", "[0]");
  struct Case {
    int32_t vip;
    int32_t kind;
    std::string sent;
  } cases[] = {{0, 3, "[1]"}, {1, 3, "[1]"}, {1, 2, "[2]"}, {2, 3, "[3]"}};
  session_->settings.auto_faction_incense = 1;
  session_->counters.faction_incense_left = 1;
  for (const Case& c : cases) {
    Restart();
    session_->player.vip_level = c.vip;
    session_->settings.faction_incense_type = c.kind;
    RunFactionIncense(*session_);
    EXPECT_EQ(Records(*server_), (Strings{"Faction.incense " + c.sent})) << c.vip << "/" << c.kind;
  }
  // Both, one use each: the faction's first, then the temple's.
  Restart();
  session_->player.vip_level = 2;
  session_->settings.auto_worship_mars = 1;
  session_->settings.worship_mars_incense_type = 2;
  session_->counters.worship_incense_left = 1;
  RunFactionIncense(*session_);
  RunWorshipMars(*session_);
  EXPECT_EQ(Records(*server_), (Strings{"Faction.incense [3]", "WorshipMars.incense [2]"}));
  EXPECT_EQ(Untimed(log_.text), Lines({u8"祭神成功", u8"祭拜关公"}));
  // With both counters at 0 neither routine sends.
  Restart();
  session_->counters.faction_incense_left = 0;
  session_->counters.worship_incense_left = 0;
  RunFactionIncense(*session_);
  RunWorshipMars(*session_);
  WaitPumping(100);
  EXPECT_EQ(server_->RequestCount(), 0u);
}

// ---- Peach

class PeachTest : public DailyTest {
 protected:
  void SetUp() override {
    DailyTest::SetUp();
    FakeGameServer& f = *server_;
    f.AnswerWith(kPeach, "peach_info", [this, &f](const FakeRequest&) {
      std::lock_guard lock(mutex_);
      // Reports the current peaches_ as the second value.
      return FakeAnswer{FakeSend{f.Frame(kPeach, "peach_info", "[0," + std::to_string(peaches_) + "]")}};
    });
    f.Reply(kPeach, "player_info", "[0,0,0]");
    // Only the query with values [17] gets cooldown_ and its pause; every other cool-down query is
    // answered 0.
    f.AnswerWith(kPlayer, "get_player_war_cd_time", [this, &f](const FakeRequest& r) {
      std::lock_guard lock(mutex_);
      FakeSend send{f.Frame(kPlayer, "get_player_war_cd_time",
                            "[" + std::to_string(r.values == "[17]" ? cooldown_ : 0) + "]")};
      if (r.values == "[17]") send.pause_ms = cooldown_pause_ms_;
      return FakeAnswer{send};
    });
    f.AnswerWith(kPeach, "get_peach", [this, &f](const FakeRequest&) {
      std::lock_guard lock(mutex_);
      return FakeAnswer{FakeSend{
          f.Frame(kPeach, "get_peach", "[0," + std::to_string(experience_) + ",[],0]")}};
    });
    AccountSettings& s = session_->settings;
    s.auto_get_peach = 1;
    // A reserve of 2 peaches and a limit of 10 defeats for every peach test.
    s.peach_reserve = 2;
    s.peach_max_defeats = 10;
  }

  void Model(int peaches, int cooldown, int experience) {
    std::lock_guard lock(mutex_);
    peaches_ = peaches;
    cooldown_ = cooldown;
    experience_ = experience;
  }

  int peaches_ = 3;
  int cooldown_ = 0;
  int cooldown_pause_ms_ = 0;
  int experience_ = 1;
};

// A full pass in order; the shorter passes the cases expect are prefixes of it.
const Strings kPeachPass = {"GetPeach.peach_info []", "GetPeach.player_info []",
                            "Player.get_player_war_cd_time [17]", "GetPeach.get_peach []"};

// A win clears the defeats, a loss (experience 0) adds one, a cool-down of 60 stops before the
// pick and stays in peach_war, and 2 peaches on the server equal the reserve so the pass stops
// before the cool-down query.
TEST_F(PeachTest, PicksAboveTheReserveOutsideTheCoolDown) {
  struct Case {
    const char* what;
    int peaches;
    int cooldown;
    int experience;
    int32_t defeats_before;
    Strings records;
    std::string log;
    int32_t defeats_after;
  } cases[] = {
      {"won", 3, 0, 1, 4, kPeachPass, Lines({u8"仙桃摘取成功，经验+1"}), 0},
      {"lost", 3, 0, 0, 4, kPeachPass, Lines({u8"仙桃摘取失败，未战胜"}), 5},
      {"cool-down", 3, 60, 1, 4, Strings(kPeachPass.begin(), kPeachPass.end() - 1), "", 4},
      {"reserve reached on the server", 2, 0, 1, 4,
       {"GetPeach.peach_info []", "GetPeach.player_info []"}, "", 4},
  };
  for (const Case& c : cases) {
    Restart();
    Model(c.peaches, c.cooldown, c.experience);
    session_->counters.peaches_left = 3;
    session_->counters.peach_defeats = c.defeats_before;
    session_->countdowns[CountdownSlot::peach_war] = 0;
    RunGetPeach(*session_);
    EXPECT_EQ(Records(*server_), c.records) << c.what;
    EXPECT_EQ(Untimed(log_.text), c.log) << c.what;
    EXPECT_EQ(session_->counters.peach_defeats, c.defeats_after) << c.what;
    EXPECT_EQ(session_->countdowns[CountdownSlot::peach_war], c.cooldown) << c.what;
  }
}

// Session state alone stops the pass before any request: 2 peaches at the reserve, 10 defeats at
// the limit, a cool-down of 30 or the switch off; no Restart runs between cases, so the count
// stays 0 throughout.
TEST_F(PeachTest, NothingAtTheReserveTheLimitOrInTheCoolDown) {
  struct Case {
    const char* what;
    int32_t peaches;
    int32_t defeats;
    int32_t cooldown;
    int32_t on;
  } cases[] = {{"reserve", 2, 0, 0, 1},
               {"defeat limit", 3, 10, 0, 1},
               {"cool-down", 3, 0, 30, 1},
               {"switched off", 3, 0, 0, 0}};
  for (const Case& c : cases) {
    session_->counters.peaches_left = c.peaches;
    session_->counters.peach_defeats = c.defeats;
    session_->countdowns[CountdownSlot::peach_war] = c.cooldown;
    session_->settings.auto_get_peach = c.on;
    RunGetPeach(*session_);
    WaitPumping(100);
    EXPECT_EQ(server_->RequestCount(), 0u) << c.what;
  }
}

// ---- Cool-down queries of two routines outstanding together

// The server answers the war cool-down queries in the order they came, the first only once the
// second is there, so that both wait together: each routine must act on the answer to its own.
void AnswerTwoCoolDownQueriesTogether(FakeGameServer& server, int first, int second) {
  // Shared so every copy of the responder counts on one integer; the server is captured by
  // reference and must outlive the responder.
  auto count = std::make_shared<int>(0);  // touched on the server's thread only
  server.AnswerWith(kPlayer, "get_player_war_cd_time", [&server, first, second, count](
                                                            const FakeRequest&) {
    if (++*count == 1) return FakeAnswer{};
    const char* action = "get_player_war_cd_time";
    return FakeAnswer{FakeSend{server.Frame(kPlayer, action, "[" + std::to_string(first) + "]") +
                               server.Frame(kPlayer, action, "[" + std::to_string(second) + "]")}};
  });
}

// For each pair the first routine starts in a fiber, its cool-down query is awaited at the server,
// then the second starts; each must fight exactly when its own answer is 0, as with peach 0 and
// tower 30: one get_peach and no start_challenge.
TEST_F(DailyTest, EachRoutineActsOnTheAnswerToItsOwnCoolDownQuery) {
  struct Routine {
    const char* name;
    void (*run)(AccountSession&);
    const char* fight;  // the module and action of its fight
  };
  const Routine peach{"peach", RunGetPeach, "GetPeach.get_peach"};
  const Routine zodiac{"zodiac", RunZodiac, "Zodiac.challenge"};
  const Routine tower{"tower", RunTower, "Tower.start_challenge"};
  struct Case {
    Routine first;  // asks first; the second asks while the first still waits
    int first_seconds;
    Routine second;
    int second_seconds;
  } cases[] = {
      {peach, 0, tower, 30}, {peach, 60, tower, 0}, {zodiac, 0, tower, 30},
      {tower, 0, peach, 30}, {tower, 30, zodiac, 0},
  };
  server_->SetZeroReplies(true);
  server_->Reply(kPeach, "peach_info", "[0,3]");
  server_->Reply(kPeach, "player_info", "[0,0,0]");
  server_->Reply(kPeach, "get_peach", "[0,1,[],0]");
  server_->Reply(kZodiac, "zodiac_info", "[0,0,0,0,100,0,0]");
  server_->Reply(kZodiac, "challenge", "[0,0,0,0,0,[]]");
  server_->Reply("Mod_Tower_Base", "get_tower_info", "[0,5,24,0,1,0,0]");
  AccountSettings& s = session_->settings;
  s.auto_get_peach = s.auto_zodiac = s.auto_tower = 1;
  s.peach_reserve = 2;
  s.peach_max_defeats = s.tower_max_defeats = 10;
  // Level 90 lets the zodiac run; the zodiac test sends nothing at 89.
  session_->player.level = 90;
  for (const Case& c : cases) {
    const std::string what = std::string(c.first.name) + " then " + c.second.name;
    Restart();
    session_->counters.peaches_left = 3;
    // Fresh countdowns each case so no earlier answer holds a routine back.
    session_->countdowns = Countdowns{};
    AnswerTwoCoolDownQueriesTogether(*server_, c.first_seconds, c.second_seconds);
    // The fibers capture c by reference, so WaitForFibers must end them before the loop moves to
    // the next case.
    StartFiber([&] { c.first.run(*session_); });
    ASSERT_TRUE(server_->WaitForRequest(kPlayer, "get_player_war_cd_time")) << what;
    StartFiber([&] { c.second.run(*session_); });
    ASSERT_TRUE(WaitForFibers()) << what;
    const Strings records = Records(*server_);
    // Counts records starting with the fight's "Module.action " prefix; the trailing space keeps
    // one action from matching a longer one.
    auto fought = [&records](const Routine& r) {
      const std::string fight = std::string(r.fight) + " ";
      return std::count_if(records.begin(), records.end(),
                           [&fight](const std::string& x) { return x.starts_with(fight); });
    };
    EXPECT_EQ(server_->CountOf(kPlayer, "get_player_war_cd_time"), 2) << what;
    EXPECT_EQ(fought(c.first), c.first_seconds == 0 ? 1 : 0) << what;
    EXPECT_EQ(fought(c.second), c.second_seconds == 0 ? 1 : 0) << what;
  }
}

// ---- Zodiac

TEST_F(DailyTest, ZodiacChallengesBelowItsLevel) {
  const Strings challenge = {"Zodiac.zodiac_info []", "Player.get_player_war_cd_time [20]",
                             "Zodiac.challenge []"};
  // Level 89 sends nothing; a zodiac level not above the player's stops after the info; a win
  // clears the defeats and a loss adds one; code 5 leads to a second cool-down query whose 300
  // goes into both zodiac_war and battle.
  struct Case {
    const char* what;
    int32_t level;
    int zodiac_level;
    int code;
    int32_t defeats_before;  // of a limit of 10
    int32_t war_before;      // the zodiac's cool-down before the pass
    int32_t on;
    Strings records;
    std::string log;
    int32_t defeats_after;
    int32_t war_after;
    int32_t battle_after;
  } cases[] = {
      {"level 89", 89, 100, 0, 2, 0, 1, {}, "", 2, 0, 0},
      {"not below", 90, 90, 0, 2, 0, 1, {"Zodiac.zodiac_info []"}, "", 2, 0, 0},
      {"won", 90, 100, 0, 2, 0, 1, challenge, Lines({u8"生肖挑战成功"}), 0, 0, 0},
      {"lost", 90, 100, 1, 2, 0, 1, challenge, Lines({u8"生肖挑战失败"}), 3, 0, 0},
      {"too early", 90, 100, 5, 2, 0, 1,
       {"Zodiac.zodiac_info []", "Player.get_player_war_cd_time [20]", "Zodiac.challenge []",
        "Player.get_player_war_cd_time [20]"},
       Lines({u8"生肖挑战时间未到"}), 2, 300, 300},
      {"9 of 10 defeats", 90, 100, 1, 9, 0, 1, challenge, Lines({u8"生肖挑战失败"}), 10, 0, 0},
      {"10 of 10 defeats", 90, 100, 0, 10, 0, 1, {}, "", 10, 0, 0},
      {"cool-down running", 90, 100, 0, 2, 30, 1, {}, "", 2, 30, 0},
      {"switched off", 90, 100, 0, 2, 0, 0, {}, "", 2, 0, 0},
  };
  session_->settings.peach_max_defeats = 10;
  for (const Case& c : cases) {
    Restart();
    server_->Reply(kZodiac, "zodiac_info", "[0,0,0,0," + std::to_string(c.zodiac_level) + ",0,0]");
    server_->Reply(kZodiac, "challenge", "[" + std::to_string(c.code) + ",0,0,0,0,[]]");
    // The first cool-down query of a pass is answered 0 and the second 300.
    server_->ReplySequence(kPlayer, "get_player_war_cd_time", {"[0]", "[300]"});
    session_->settings.auto_zodiac = c.on;
    session_->player.level = c.level;
    session_->counters.zodiac_defeats = c.defeats_before;
    session_->countdowns[CountdownSlot::zodiac_war] = c.war_before;
    // Reset each case since only the too-early case sets it.
    session_->countdowns[CountdownSlot::battle] = 0;
    RunZodiac(*session_);
    WaitPumping(100);
    EXPECT_EQ(Records(*server_), c.records) << c.what;
    EXPECT_EQ(Untimed(log_.text), c.log) << c.what;
    EXPECT_EQ(session_->counters.zodiac_defeats, c.defeats_after) << c.what;
    EXPECT_EQ(session_->countdowns[CountdownSlot::zodiac_war], c.war_after) << c.what;
    EXPECT_EQ(session_->countdowns[CountdownSlot::battle], c.battle_after) << c.what;
  }
}

// ---- Dice

struct DiceModel {
  int rolls = 0;
  // Reported by get_count with rolls; the first throw of a turn lowers rolls, later throws lower
  // rerolls only while rerolls_fall.
  int rerolls = 0;
  std::vector<int> faces;  // in turn; the last one again after the end
  bool rerolls_fall = true;
  // Index of the next face handed out.
  size_t next = 0;
  // Set by a turn's first successful throw and cleared by get_award.
  bool in_turn = false;
  // The reply code of each throw in turn, 0 after the end; -1: no reply at all. A refused or
  // unanswered throw changes no count.
  std::vector<int> codes = {};
  size_t throws = 0;
};

class DiceTest : public DailyTest {
 protected:
  void SetUp() override {
    DailyTest::SetUp();
    FakeGameServer& f = *server_;
    f.Reply(kDice, "get_state", "[0,0,0,0,0,0,0,0,0]");
    f.AnswerWith(kDice, "get_count", [this, &f](const FakeRequest&) {
      std::lock_guard lock(mutex_);
      return FakeAnswer{FakeSend{f.Frame(kDice, "get_count",
                                         "[" + std::to_string(model_.rolls) + "," +
                                             std::to_string(model_.rerolls) + ",0]")}};
    });
    f.AnswerWith(kDice, "roll", [this, &f](const FakeRequest&) {
      std::lock_guard lock(mutex_);
      // Every request moves the index, answered or not, so codes line up with the throws in order.
      const size_t n = model_.throws++;
      const int code = n < model_.codes.size() ? model_.codes[n] : 0;
      if (code < 0) return FakeAnswer{};
      if (code > 0)
        return FakeAnswer{FakeSend{
            f.Frame(kDice, "roll", "[" + std::to_string(code) + ",0,0,0,0,0,0,0,0]")}};
      if (!model_.in_turn) {
        --model_.rolls;
        model_.in_turn = true;
      } else if (model_.rerolls_fall) {
        --model_.rerolls;
      }
      // faces must hold at least one value; past the end the last one is reused.
      const int face = model_.faces[std::min(model_.next++, model_.faces.size() - 1)];
      return FakeAnswer{
          FakeSend{f.Frame(kDice, "roll", "[0," + std::to_string(face) + ",0,0,0,0,0,0,0]")}};
    });
    f.AnswerWith(kDice, "get_award", [this, &f](const FakeRequest&) {
      std::lock_guard lock(mutex_);
      model_.in_turn = false;
      return FakeAnswer{FakeSend{f.Frame(kDice, "get_award", "[0]")}};
    });
    session_->settings.auto_roll_cake = 1;
    session_->player.level = 69;
  }

  // The session's counts are copied from the model so session and server start agreeing.
  void Play(DiceModel model, int32_t target) {
    {
      std::lock_guard lock(mutex_);
      model_ = model;
    }
    session_->settings.roll_cake_target_face = target;
    session_->counters.roll_cake_rolls_left = model.rolls;
    session_->counters.roll_cake_rerolls_left = model.rerolls;
    RunRollCake(*session_);
  }

  static Strings Dice(std::initializer_list<const char*> actions) {
    Strings records;
    for (const char* a : actions) records.push_back(std::string("RollCake.") + a + " []");
    return records;
  }

  DiceModel model_;
};

// One roll gives 1 under the target 3, a change-luck throw gives 1 again, get_count, another gives
// 3, get_count, then the award: three throw lines and the award line.
TEST_F(DiceTest, ChangesLuckWhileBelowTheTarget) {
  Play(DiceModel{1, 2, {1, 1, 3}}, 3);
  EXPECT_EQ(Records(*server_), Dice({"get_state", "get_count", "roll", "roll", "get_count", "roll",
                                     "get_count", "get_award"}));
  EXPECT_EQ(Untimed(log_.text), Lines({u8"投掷骰子成功,获得:平安", u8"投掷骰子成功,获得:平安",
                              u8"投掷骰子成功,获得:二吉", u8"领取吉星高照奖励成功"}));
}

// With target 0, each of the 3 rolls is followed straight by its award.
TEST_F(DiceTest, WithoutATargetEachRollIsTakenAsItFalls) {
  Play(DiceModel{3, 2, {1}}, 0);
  EXPECT_EQ(Records(*server_), Dice({"get_state", "get_count", "roll", "get_award", "roll",
                                     "get_award", "roll", "get_award"}));
}

// A count that keeps reporting change-luck throws gets only those the turn began with.
TEST_F(DiceTest, ChangeLuckThrowsAreBoundedByTheCountAtTheTurnsStart) {
  // The server keeps reporting 2 change-luck throws, yet the records match the falling case: two
  // change-luck throws, then the award.
  Play(DiceModel{1, 2, {1}, false}, 3);
  EXPECT_EQ(Records(*server_), Dice({"get_state", "get_count", "roll", "roll", "get_count", "roll",
                                     "get_count", "get_award"}));
}

// A change-luck throw without a successful reply ends the turn's throwing, and the turn's award
// is still asked for.
TEST_F(DiceTest, AThrowWithoutASuccessfulReplyStillTakesTheAward) {
  const int not_enough_ingot = 2;
  const struct {
    const char* what;
    int code;
  } cases[] = {{"refused", not_enough_ingot}, {"unanswered", -1}};
  for (const auto& c : cases) {
    Restart();
    DiceModel model{1, 2, {1}};
    // The first throw succeeds and the second, the first change-luck throw, is refused or
    // unanswered; no get_count follows it.
    model.codes = {0, c.code};
    Play(model, 3);
    EXPECT_EQ(Records(*server_), Dice({"get_state", "get_count", "roll", "roll", "get_award"}))
        << c.what;
  }
}

TEST_F(DiceTest, NothingBelowLevel69) {
  // One level under the gate: not even get_state is sent.
  session_->player.level = 68;
  Play(DiceModel{3, 2, {1}}, 0);
  WaitPumping(100);
  EXPECT_EQ(server_->RequestCount(), 0u);
}

// ---- Daily boxes

class DailyBoxTest : public DailyTest {
 protected:
  void SetUp() override {
    DailyTest::SetUp();
    FakeGameServer& f = *server_;
    f.AnswerWith(kBoxes, "info", [this, &f](const FakeRequest&) {
      std::lock_guard lock(mutex_);
      // The info reply is the points followed by the nine box states in order.
      std::string values = "[" + std::to_string(points_);
      for (int state : states_) values += "," + std::to_string(state);
      return FakeAnswer{FakeSend{f.Frame(kBoxes, "info", values + "]")}};
    });
    f.AnswerWith(kBoxes, "get_award", [this, &f](const FakeRequest& r) {
      std::lock_guard lock(mutex_);
      // The box number is read from "[n]" and used as a 1-based index into states_, so it must lie
      // from 1 to 9.
      const int box = std::stoi(r.values.substr(1));
      Bytes bytes;
      // A claim of this box sends a complete_number push before its own reply.
      if (box == push_with_claim_of_) bytes += f.Frame(kBoxes, "complete_number", "[50]");
      const bool refused = box == refused_box_;
      // A refused box stays unclaimed in the model.
      if (!refused) states_[box - 1] = 1;
      bytes += f.Frame(kBoxes, "get_award", refused ? "[1]" : "[0]");
      return FakeAnswer{FakeSend{bytes}};
    });
  }

  void PushTotal(int total) {
    server_->Push(server_->Frame(kBoxes, "complete_number", "[" + std::to_string(total) + "]"));
  }

  int points_ = 120;
  // Boxes 1 to 3 already taken; 0 in refused_box_ and push_with_claim_of_ matches no box.
  std::array<int, 9> states_ = {1, 1, 1, 0, 0, 0, 0, 0, 0};
  int refused_box_ = 0;
  int push_with_claim_of_ = 0;
};

// The push of 30 starts one pass: info, then claims of the open boxes 4, 5 and 6, the refused 5
// logging the failure line between two successes; the info's 120 becomes activity_points.
TEST_F(DailyBoxTest, ThresholdPushClaimsEveryReachedBox) {
  refused_box_ = 5;
  PushTotal(30);
  // Waits for the third claim, then for the feature to stop running, so the records are complete.
  ASSERT_TRUE(server_->WaitForRequest(kBoxes, "get_award", 3));
  ASSERT_TRUE(WaitPumpingUntil([&] { return !FeatureRunning(*session_, "daily_boxes"); }, 5000));
  EXPECT_EQ(Records(*server_), (Strings{"Assistant.info []", "Assistant.get_award [4]",
                                        "Assistant.get_award [5]", "Assistant.get_award [6]"}));
  EXPECT_EQ(Untimed(log_.text), Lines({u8"日常宝箱领取成功", u8"日常宝箱领取失败", u8"日常宝箱领取成功"}));
  EXPECT_EQ(session_->counters.activity_points, 120);
}

// Totals 31 and 0 send nothing within 300 ms.
TEST_F(DailyBoxTest, TotalsBetweenThresholdsStartNothing) {
  PushTotal(31);
  PushTotal(0);
  WaitPumping(300);
  EXPECT_EQ(server_->RequestCount(), 0u);
}

// The push comes while the claims of a pass wait: no nested pass, one more round after it.
TEST_F(DailyBoxTest, ThresholdReachedDuringAPassAsksOnceMoreAfterIt) {
  push_with_claim_of_ = 4;
  PushTotal(30);
  // The second info is the extra round; by then boxes 4 to 6 report taken, so it claims nothing
  // more.
  ASSERT_TRUE(server_->WaitForRequest(kBoxes, "info", 2));
  ASSERT_TRUE(WaitPumpingUntil([&] { return !FeatureRunning(*session_, "daily_boxes"); }, 5000));
  WaitPumping(200);
  EXPECT_EQ(Records(*server_),
            (Strings{"Assistant.info []", "Assistant.get_award [4]", "Assistant.get_award [5]",
                     "Assistant.get_award [6]", "Assistant.info []"}));
}

}  // namespace
