// The replies of the small daily activities on a session of their own: counters, flags and the
// log lines of each code.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/faction_incense.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "replies/events/assistant_replies.h"
#include "replies/events/get_peach_replies.h"
#include "replies/events/pet_animal_replies.h"
#include "replies/events/plant_replies.h"
#include "replies/events/qzone_replies.h"
#include "replies/events/roll_cake_replies.h"
#include "replies/events/send_flower_replies.h"
#include "replies/events/special_partner_replies.h"
#include "replies/events/world_war_replies.h"
#include "replies/events/worship_mars_replies.h"
#include "replies/events/yellow_gift_replies.h"
#include "replies/events/zodiac_replies.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// The log without the time in front of each line.
std::string Untimed(const std::string& log) {
  // Drops each 11-character stamp shaped like '[hh:mm:ss] ', checking only the bracket, colon and
  // space positions. So '[12:34:56] x' becomes 'x', while the account tag '[10001]' is kept
  // because its fourth character is not a colon.
  std::string out;
  for (size_t at = 0; at < log.size();) {
    // The bound at + 11 <= size keeps the reads up to at + 10 inside the string.
    if (log[at] == '[' && at + 11 <= log.size() && log[at + 3] == ':' && log[at + 6] == ':' &&
        log[at + 9] == ']' && log[at + 10] == ' ') {
      at += 11;
      continue;
    }
    out += log[at++];
  }
  return out;
}

using Dispatcher = void (*)(AccountSession&, std::string_view, const Json&);

// Each test builds a fresh fixture. The account key 10001 is the tag that Line expects in front of
// every logged message.
class DailyRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  DailyRepliesTest() { session_.connection.account_key = "10001"; }

  // ASSERT_TRUE returns only from this helper, so a non-array reply skips the dispatch while the
  // test goes on and fails on its own checks.
  void Handle(Dispatcher dispatch, const std::string& action, const std::string& values) {
    Json reply = ParseJson(values);
    ASSERT_TRUE(reply.IsArray()) << values;
    dispatch(session_, action, reply);
  }
  // Builds an expected log line as it reads after Untimed: the account tag, the GBK text and a
  // CRLF line end.
  static std::string Line(const char8_t* text) { return "[10001]" + Gbk(text) + "\r\n"; }

  RecordingLogBox log_;
  AccountSession session_;
};

// A roll needs nine elements and a reroll ten. On code 0, element 1 becomes the result, and a
// reroll also takes element 2 as the rerolls left (2, then 0). Code 3 zeroes the rerolls, code 5
// logs nothing, and other codes log the plain failure. Results 7 and 12 share one line, while 0
// and 18 log the bare number. Action names are matched case-sensitively, so 'Roll' is ignored.
TEST_F(DailyRepliesTest, DiceThrowsInBothVariants) {
  struct Case {
    const char* action;
    const char* values;
    const char8_t* line;  // nullptr: nothing logged
    int32_t result_after;
    int32_t rerolls_after;
  } cases[] = {
      {"roll", "[0,5,0,0,0,0,0,0,0]", u8"投掷骰子成功,获得:三吉", 5, 7},
      {"roll", "[0,1,0,0,0,0,0,0,0]", u8"投掷骰子成功,获得:平安", 1, 7},
      {"roll", "[0,7,0,0,0,0,0,0,0]", u8"投掷骰子成功,获得:大吉大利", 7, 7},
      {"roll", "[0,12,0,0,0,0,0,0,0]", u8"投掷骰子成功,获得:大吉大利", 12, 7},
      {"roll", "[0,17,0,0,0,0,0,0,0]", u8"投掷骰子成功,获得:招财进宝", 17, 7},
      {"roll", "[0,0,0,0,0,0,0,0,0]", u8"投掷骰子成功,获得:0", 0, 7},
      {"roll", "[0,18,0,0,0,0,0,0,0]", u8"投掷骰子成功,获得:0", 18, 7},
      {"roll", "[1,5,0,0,0,0,0,0,0]", u8"投掷骰子失败", -1, 7},
      {"roll", "[2,5,0,0,0,0,0,0,0]", u8"投掷骰子失败，元宝不足", -1, 7},
      {"roll", "[3,5,0,0,0,0,0,0,0]", u8"投掷骰子失败，改运次数不足", -1, 0},
      {"roll", "[4,5,0,0,0,0,0,0,0]", u8"投掷骰子失败，没有记录", -1, 7},
      {"roll", "[5,5,0,0,0,0,0,0,0]", nullptr, -1, 7},
      {"roll", "[6,5,0,0,0,0,0,0,0]", u8"投掷骰子失败", -1, 7},
      {"roll", "[0,5,0,0,0,0,0,0]", nullptr, -1, 7},  // 8 elements: too short
      {"reroll", "[0,11,2,0,0,0,0,0,0,0]", u8"改运成功,获得:吉星高照", 11, 2},
      {"reroll", "[0,3,0,0,0,0,0,0,0,0]", u8"改运成功,获得:二吉", 3, 0},
      {"reroll", "[1,11,2,0,0,0,0,0,0,0]", u8"改运失败", -1, 7},
      {"reroll", "[2,11,2,0,0,0,0,0,0,0]", u8"改运失败，元宝不足", -1, 7},
      {"reroll", "[3,11,2,0,0,0,0,0,0,0]", u8"改运失败，改运次数不足", -1, 0},
      {"reroll", "[4,11,2,0,0,0,0,0,0,0]", u8"改运失败，没有记录", -1, 7},
      {"reroll", "[5,11,2,0,0,0,0,0,0,0]", nullptr, -1, 7},
      {"reroll", "[9,11,2,0,0,0,0,0,0,0]", u8"改运失败", -1, 7},
      {"reroll", "[0,11,2,0,0,0,0,0,0]", nullptr, -1, 7},  // 9 elements: too short
      {"Roll", "[0,5,0,0,0,0,0,0,0]", nullptr, -1, 7},
      {"get_state", "[0,5,0,0,0,0,0,0,0]", nullptr, -1, 7},
      {"is_auto", "[1]", nullptr, -1, 7},
      {"set_auto", "[1]", nullptr, -1, 7},
  };
  // Each row starts from result -1, 7 rerolls and 4 rolls, so no row depends on another;
  // rolls_left is never expected to change.
  for (const Case& c : cases) {
    log_.text.clear();
    session_.activity.roll_cake_result = -1;
    session_.counters.roll_cake_rerolls_left = 7;
    session_.counters.roll_cake_rolls_left = 4;
    Handle(&DispatchRollCakeReply, c.action, c.values);
    // The whole log must equal that one line, or be empty for a nullptr row.
    EXPECT_EQ(Untimed(log_.text), c.line ? Line(c.line) : "") << c.action << " " << c.values;
    EXPECT_EQ(session_.activity.roll_cake_result, c.result_after) << c.action << " " << c.values;
    EXPECT_EQ(session_.counters.roll_cake_rerolls_left, c.rerolls_after) << c.values;
    EXPECT_EQ(session_.counters.roll_cake_rolls_left, 4) << c.values;
  }
}

TEST_F(DailyRepliesTest, DiceCountsAndAward) {
  // Element 0 gives the rolls left and element 1 the rerolls. The two-element reply after it is
  // too short, so the rolls stay 3.
  Handle(&DispatchRollCakeReply, "get_count", "[3,2,0]");
  EXPECT_EQ(session_.counters.roll_cake_rolls_left, 3);
  EXPECT_EQ(session_.counters.roll_cake_rerolls_left, 2);
  Handle(&DispatchRollCakeReply, "get_count", "[5,6]");
  EXPECT_EQ(session_.counters.roll_cake_rolls_left, 3);
  // Code 0 logs the success and code 1 the failure, while the empty reply logs nothing, so exactly
  // two lines are expected.
  Handle(&DispatchRollCakeReply, "get_award", "[0]");
  Handle(&DispatchRollCakeReply, "get_award", "[1]");
  Handle(&DispatchRollCakeReply, "get_award", "[]");
  EXPECT_EQ(Untimed(log_.text), Line(u8"领取吉星高照奖励成功") + Line(u8"吉星高照奖励领取失败"));
}

TEST_F(DailyRepliesTest, PeachPicksAndWorship) {
  struct Case {
    Dispatcher dispatch;
    const char* action;
    const char* values;
    const char8_t* line;
    int32_t defeats_after;
  } cases[] = {
      {&DispatchGetPeachReply, "get_peach", "[0,1,[],0]", u8"仙桃摘取成功，经验+1", 0},
      {&DispatchGetPeachReply, "get_peach", "[0,0,[],0]", u8"仙桃摘取失败，未战胜", 4},
      {&DispatchGetPeachReply, "get_peach", "[0,-5,[],0]", u8"仙桃摘取失败，未战胜", 4},
      {&DispatchGetPeachReply, "get_peach", "[1,0,[],0]", u8"没有仙桃可摘", 3},
      {&DispatchGetPeachReply, "get_peach", "[2,0,[],0]", u8"仙桃摘取失败", 3},
      {&DispatchGetPeachReply, "get_peach", "[3,0,[],0]", u8"仙桃摘取失败,元宝不足", 3},
      {&DispatchGetPeachReply, "get_peach", "[0,1,[]]", nullptr, 3},
      {&DispatchGetPeachReply, "player_info", "[1,2,3]", nullptr, 3},
      {&DispatchGetPeachReply, "buy_monkeys", "[0]", nullptr, 3},
      {&DispatchWorshipMarsReply, "incense", "[0]", u8"祭拜关公", 3},
      {&DispatchWorshipMarsReply, "incense", "[3]", u8"祭拜关公失败", 3},
      {&DispatchWorshipMarsReply, "get_blessing_times_and_exp_add", "[1,2]", nullptr, 3},
      {&DispatchWorshipMarsReply, "get_remain_incense_times", "[1]", nullptr, 3},
  };
  // Each row resets peach_defeats to 3 and incense to 2. A get_peach with code 0 and a positive
  // element 1 resets defeats to 0, and a zero or negative one adds a defeat (4). Codes 1 to 3 only
  // log, and three elements or other actions change nothing. Incense replies log but never change
  // the count.
  for (const Case& c : cases) {
    log_.text.clear();
    session_.counters.peach_defeats = 3;
    session_.counters.worship_incense_left = 2;
    Handle(c.dispatch, c.action, c.values);
    EXPECT_EQ(Untimed(log_.text), c.line ? Line(c.line) : "") << c.action << " " << c.values;
    EXPECT_EQ(session_.counters.peach_defeats, c.defeats_after) << c.values;
    EXPECT_EQ(session_.counters.worship_incense_left, 2) << c.values;
  }
  // Element 1 (4) gives the peaches left, and the one-element reply after it keeps that value.
  Handle(&DispatchGetPeachReply, "peach_info", "[0,4]");
  EXPECT_EQ(session_.counters.peaches_left, 4);
  Handle(&DispatchGetPeachReply, "peach_info", "[0]");
  EXPECT_EQ(session_.counters.peaches_left, 4);
  // mars_info needs six elements, and element 3 gives the incense left (6, then 1). Five elements
  // keep the value.
  Handle(&DispatchWorshipMarsReply, "mars_info", "[0,0,0,6,0,0,[]]");
  EXPECT_EQ(session_.counters.worship_incense_left, 6);
  Handle(&DispatchWorshipMarsReply, "mars_info", "[0,0,0,1,0,0]");  // six: enough
  EXPECT_EQ(session_.counters.worship_incense_left, 1);
  Handle(&DispatchWorshipMarsReply, "mars_info", "[0,0,0,9,0]");  // five: too short
  EXPECT_EQ(session_.counters.worship_incense_left, 1);
}

TEST_F(DailyRepliesTest, ZodiacChallengeCodes) {
  struct Case {
    const char* values;
    const char8_t* line;
    int32_t defeats_after;
  } cases[] = {
      {"[0,0,0,0,0,[]]", u8"生肖挑战成功", 0},
      {"[1,0,0,0,0,[]]", u8"生肖挑战失败", 3},
      {"[2,0,0,0,0,[]]", u8"生肖挑战失败，等级不足", 2},
      {"[3,0,0,0,0,[]]", u8"生肖挑战失败，等级不足", 2},
      {"[4,0,0,0,0,[]]", u8"生肖挑战失败，背包空间不足", 2},
      {"[9,0,0,0,0,[]]", u8"生肖挑战异常", 2},
      {"[1,0,0,0,0]", nullptr, 2},
  };
  // Defeats start at 2 each row. Code 0 clears them, code 1 adds one (3), the other codes only
  // log, and a five-element reply is ignored.
  for (const Case& c : cases) {
    log_.text.clear();
    session_.counters.zodiac_defeats = 2;
    Handle(&DispatchZodiacReply, "challenge", c.values);
    EXPECT_EQ(Untimed(log_.text), c.line ? Line(c.line) : "") << c.values;
    EXPECT_EQ(session_.counters.zodiac_defeats, c.defeats_after) << c.values;
  }
  // zodiac_info needs seven elements, with element 4 giving the level, so the six-element reply
  // keeps 100.
  Handle(&DispatchZodiacReply, "zodiac_info", "[0,0,0,0,100,0,0]");
  EXPECT_EQ(session_.activity.zodiac_level, 100);
  Handle(&DispatchZodiacReply, "zodiac_info", "[0,0,0,0,70,0]");
  EXPECT_EQ(session_.activity.zodiac_level, 100);
}

TEST_F(DailyRepliesTest, YellowAndZoneGifts) {
  struct Case {
    const char* values;
    const char* vip;
    const char* year_vip;
    int32_t flag_after;
  } info_cases[] = {
      {"[0,0]", "1", "0", 1}, {"[0,0]", "0", "1", 1}, {"[0,0]", "0", "0", 0},
      {"[0,0]", "", "0", 1},  {"[0,1]", "1", "1", 0}, {"[0]", "1", "1", 7},
  };
  // The flag starts at 7 so that an untouched flag shows. With element 1 at 0, a '1' in either of
  // login parameters 7 and 8 gives 1, and '0' in both gives 0. A nonzero element 1 gives 0, and a
  // one-element reply leaves 7.
  for (const Case& c : info_cases) {
    session_.flags.yellow_gift_available = 7;
    session_.connection.login_params[7] = c.vip;
    session_.connection.login_params[8] = c.year_vip;
    Handle(&DispatchYellowGiftReply, "yellow_gift_info", c.values);
    EXPECT_EQ(session_.flags.yellow_gift_available, c.flag_after)
        << c.values << " '" << c.vip << "' '" << c.year_vip << "'";
  }
  // None of the info replies log anything.
  EXPECT_EQ(log_.text, "");
  session_.flags.yellow_gift_available = 1;
  // Both the failing code 3 and the success code 0 clear the flag; only the logged line differs.
  Handle(&DispatchYellowGiftReply, "get_yellow_day_award", "[3]");
  EXPECT_EQ(session_.flags.yellow_gift_available, 0);
  session_.flags.yellow_gift_available = 1;
  Handle(&DispatchYellowGiftReply, "get_yellow_day_award", "[0]");
  EXPECT_EQ(session_.flags.yellow_gift_available, 0);
  EXPECT_EQ(Untimed(log_.text), Line(u8"领取黄钻奖励失败") + Line(u8"领取黄钻奖励成功"));

  struct Zone {
    const char* action;
    const char* values;
    int32_t flag_after;
    int32_t level_after;
  } zone_cases[] = {
      {"get_can_get_login_gift", "[5,1]", 1, 5},
      {"get_can_get_login_gift", "[5,2]", 0, 5},
      {"get_login_gift", "[6,0]", 0, 6},
      {"get_login_gift", "[6,1]", 1, 6},
      {"get_login_gift", "[6]", 9, 9},
  };
  // Both flags start at 9. Element 0 gives the gift level and element 1 decides the flag: for
  // get_can_get_login_gift, 1 gives 1 and 2 gives 0; for get_login_gift, 1 gives 1 and 0 gives 0.
  // A one-element reply changes neither flag.
  for (const Zone& c : zone_cases) {
    session_.flags.zone_gift_available = 9;
    session_.flags.zone_gift_level = 9;
    Handle(&DispatchQzoneReply, c.action, c.values);
    EXPECT_EQ(session_.flags.zone_gift_available, c.flag_after) << c.action << c.values;
    EXPECT_EQ(session_.flags.zone_gift_level, c.level_after) << c.action << c.values;
  }
}

TEST_F(DailyRepliesTest, PetFlowersAndBoxAwards) {
  session_.counters.pet_feeds_left = 9;
  // feed_pet_animal needs eight elements, with element 6 giving the feeds left; pet_animal_info
  // needs five, with element 4 giving it.
  Handle(&DispatchPetAnimalReply, "feed_pet_animal", "[0,0,0,0,0,0,4]");  // 7: too short
  EXPECT_EQ(session_.counters.pet_feeds_left, 9);
  Handle(&DispatchPetAnimalReply, "feed_pet_animal", "[0,0,0,0,0,0,4,0]");
  EXPECT_EQ(session_.counters.pet_feeds_left, 4);
  Handle(&DispatchPetAnimalReply, "pet_animal_info", "[\"\",0,0,0,2]");
  EXPECT_EQ(session_.counters.pet_feeds_left, 2);
  Handle(&DispatchPetAnimalReply, "pet_animal_info", "[\"\",0,0,0]");
  EXPECT_EQ(session_.counters.pet_feeds_left, 2);

  // The ranking group is element 0, and each row starts with the player id and the name; the names
  // stay in GBK as sent.
  Handle(&DispatchSendFlowerReply, "send_flower_ranking",
         Gbk(u8"[[[5001,\"甲\",0,0],[5002,\"乙\",0,0]]]"));
  ASSERT_EQ(session_.activity.flower_ranking.size(), 2u);
  EXPECT_EQ(session_.activity.flower_ranking[1].player_id, 5002);
  EXPECT_EQ(session_.activity.flower_ranking[1].name, Gbk(u8"乙"));
  // An empty group clears the ranking.
  Handle(&DispatchSendFlowerReply, "send_flower_ranking", "[[]]");
  EXPECT_TRUE(session_.activity.flower_ranking.empty());

  // Code 0 and a nonzero code each log one line, and the assistant's empty get_award reply logs
  // nothing, which gives the four lines checked below.
  Handle(&DispatchSendFlowerReply, "send_player_flower", "[0]");
  Handle(&DispatchSendFlowerReply, "send_player_flower", "[4]");
  Handle(&DispatchAssistantReply, "get_award", "[0]");
  Handle(&DispatchAssistantReply, "get_award", "[2]");
  Handle(&DispatchAssistantReply, "get_award", "[]");
  EXPECT_EQ(Untimed(log_.text), Line(u8"送花成功") + Line(u8"送花失败") + Line(u8"日常宝箱领取成功") +
                           Line(u8"日常宝箱领取失败"));
}

// The box reply below every threshold only keeps the points; a short one not even those.
TEST_F(DailyRepliesTest, BoxInformationBelowTheFirstBox) {
  // An online link whose sends are recorded as they go out, so that a claim cannot be lost.
  session_.connection.host = "game.example";
  session_.connection.link_state = "online";
  session_.connection.player_id = "5001";
  // Declared before the sink, so the sink's lambda, which holds a reference to this vector, is
  // destroyed first.
  std::vector<std::string> claims;
  // Installs the request sink for the test's scope and clears it on every exit, including a failed
  // ASSERT, so later tests send no frames through it.
  struct SinkScope {
    explicit SinkScope(RequestSink sink) { SetRequestSinkForTests(std::move(sink)); }
    ~SinkScope() { SetRequestSinkForTests(nullptr); }
  } sink([&claims](AccountSession& s, const Bytes& frame) {
    // Records the action the session now awaits and the frame's bytes from offset 6 on, in hex.
    // Setting wait_countdown to 0 ends the wait at once.
    claims.push_back(s.connection.awaited_action + " " + ToHex(frame.substr(6)));
    s.connection.wait_countdown = 0;
    return true;
  });

  // Ten elements: element 0 (4) is stored as the activity points, and at 4 nothing is claimed.
  Handle(&DispatchAssistantReply, "info", "[4,0,0,0,0,0,0,0,0,0]");
  EXPECT_EQ(session_.counters.activity_points, 4);
  EXPECT_EQ(claims, std::vector<std::string>{});
  // Nine elements are too short, so the points stay 4 and nothing is claimed.
  Handle(&DispatchAssistantReply, "info", "[120,0,0,0,0,0,0,0,0]");
  EXPECT_EQ(session_.counters.activity_points, 4);
  EXPECT_EQ(claims, std::vector<std::string>{});
  EXPECT_EQ(log_.text, "");

  // The link does carry claims: the first threshold opens the first box, and only it.
  Handle(&DispatchAssistantReply, "info", "[5,0,0,0,0,0,0,0,0,0]");
  // With 4 claiming nothing and 5 claiming award 01, the first threshold lies at 5, and exactly
  // one claim frame goes out.
  EXPECT_EQ(claims, std::vector<std::string>{"get_award 01"});
}

// Each reply is either ignored or, like the capitalised 'Challenge', unknown. The ranking must
// stay empty, and nothing may be logged across all rows.
TEST_F(DailyRepliesTest, RecognisedAndIgnoredRepliesChangeNothing) {
  struct Case {
    Dispatcher dispatch;
    const char* action;
    const char* values;
  } cases[] = {
      {&DispatchSpecialPartnerReply, "get_partner_info", "[]"},
      {&DispatchSpecialPartnerReply, "invite_partner", "[1]"},
      {&DispatchWorldWarReply, "apply", "[]"},
      {&DispatchPlantReply, "apply", "[]"},
      {&DispatchPlantReply, "plant", "[1,2]"},
      {&DispatchPetAnimalReply, "change_name", "[\"x\",0,0,0,5,0,0,0]"},
      {&DispatchYellowGiftReply, "yellow_lottery", "[0,0]"},
      {&DispatchQzoneReply, "get_consume_ingot_nov", "[5,1]"},
      {&DispatchSendFlowerReply, "player_send_flower_info", "[[[1,\"a\",0,0]]]"},
      {&DispatchWorshipMarsReply, "blessing_times_and_exp_add_notify", "[0,0,0,6,0,0,[]]"},
      {&DispatchZodiacReply, "Challenge", "[1,0,0,0,0,[]]"},
  };
  for (const Case& c : cases) {
    // A full copy of the session taken before each dispatch, so every checked field is compared
    // with its own earlier value rather than with a default.
    AccountSession before = session_;
    Handle(c.dispatch, c.action, c.values);
    EXPECT_EQ(session_.counters.pet_feeds_left, before.counters.pet_feeds_left) << c.action;
    EXPECT_EQ(session_.counters.worship_incense_left, before.counters.worship_incense_left);
    EXPECT_EQ(session_.counters.zodiac_defeats, before.counters.zodiac_defeats) << c.action;
    EXPECT_EQ(session_.flags.yellow_gift_available, before.flags.yellow_gift_available);
    EXPECT_EQ(session_.flags.zone_gift_available, before.flags.zone_gift_available) << c.action;
    EXPECT_TRUE(session_.activity.flower_ranking.empty()) << c.action;
  }
  EXPECT_EQ(log_.text, "");
}

TEST(IncenseKindTest, VipLevelLimitsTheKind) {
  struct Case {
    int32_t vip;
    int32_t configured;
    int32_t kind;
  } cases[] = {{0, 3, 1}, {0, 2, 1}, {1, 3, 1}, {1, 2, 2}, {1, 1, 1}, {2, 3, 3}, {5, 2, 2}};
  // A configured kind that the vip level allows is kept; otherwise the kind is 1, not the highest
  // allowed. Vip 0 allows only 1, vip 1 up to 2 (configured 3 gives 1), vip 2 up to 3, and vip 5
  // keeps configured 2.
  for (const Case& c : cases)
    EXPECT_EQ(IncenseKind(c.configured, c.vip), c.kind) << c.vip << "/" << c.configured;
}

}  // namespace
