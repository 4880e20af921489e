// Replies of the small character modules whose state other automations read: town entry,
// notices, deploy, fate, partners, friends, faction incense and training.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/protocol.h"
#include "platform/text_codec.h"
#include "replies/character/deploy_replies.h"
#include "replies/character/faction_replies.h"
#include "replies/character/fate_replies.h"
#include "replies/character/friend_replies.h"
#include "replies/character/notify_replies.h"
#include "replies/character/partners_replies.h"
#include "replies/character/town_replies.h"
#include "replies/character/training_replies.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"

namespace {

// A reply written as UTF-8 JSON, its texts turned into the program's GBK.
Json Reply(std::u8string_view utf8) {
  // The UTF-8 bytes are copied into a std::string for the parser. Each text in the tree is then
  // converted with Utf8ToText, while numbers stay as they are.
  const std::string text(utf8.begin(), utf8.end());
  Json parsed = ParseJson(text);
  EXPECT_TRUE(parsed.IsArray()) << text;
  return MapJsonTexts(parsed.get(), Utf8ToText);
}

// An enter_town reply of 30 fields naming the entering player and its state r[15].
Json EnterTown(std::u8string_view nickname, int state) {
  // Thirty zeros, then index 7 is replaced by the GBK nickname and index 15 by the state.
  Json reply = Json::NewArray();
  for (int i = 0; i < 30; ++i) json_object_array_add(reply.get(), json_object_new_int(0));
  json_object_array_put_idx(reply.get(), 7, json_object_new_string(Gbk(nickname).c_str()));
  json_object_array_put_idx(reply.get(), 15, json_object_new_int(state));
  return reply;
}

// A partner entry of fifteen fields, its id first.
std::string PartnerEntryText(int id) {
  return "[" + std::to_string(id) + ",1,2,3,\"a\",\"b\",6,7,8,9,10,11,12,13,14]";
}

// A friend entry of eighteen fields.
std::string FriendEntryText(int id, const char* name) {
  // The name is spliced in unescaped, so it must not contain a quote.
  return "[" + std::to_string(id) + ",\"" + name + "\",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
}

// The nickname set here is the default; tests that depend on it set their own.
class SmallRepliesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadProtocolTables(); }
  SmallRepliesTest() {
    session_.connection.account_key = "10001";
    session_.player.nickname = Gbk(u8"仙人");
  }

  RecordingLogBox log_;
  AccountSession session_;
};

// partners_invite succeeds on 2, including 2.00000005, and fails on any other number. add_friend
// succeeds only on 0, and incense only on 29. An empty reply, or a code sent as a text, logs
// nothing.
TEST_F(SmallRepliesTest, ResultRepliesLogTheirOutcome) {
  using Dispatch = void (*)(AccountSession&, std::string_view, const Json&);
  struct Case {
    Dispatch dispatch;
    const char* action;
    const char8_t* reply;
    std::u8string logged;  // empty: nothing
  } cases[] = {
      {DispatchPartnersReply, "partners_invite", u8"[2]", u8"邀请成功"},
      {DispatchPartnersReply, "partners_invite", u8"[3]", u8"邀请失败"},
      {DispatchPartnersReply, "partners_invite", u8"[0]", u8"邀请失败"},
      {DispatchPartnersReply, "partners_invite", u8"[2.00000005]", u8"邀请成功"},
      {DispatchPartnersReply, "partners_invite", u8"[]", u8""},
      {DispatchPartnersReply, "partners_invite", u8"[\"2\"]", u8""},
      {DispatchFriendReply, "add_friend", u8"[0]", u8"添加好友成功"},
      {DispatchFriendReply, "add_friend", u8"[2]", u8"添加好友失败"},
      {DispatchFriendReply, "add_friend", u8"[]", u8""},
      {DispatchFactionReply, "incense", u8"[29]", u8"祭神成功"},
      {DispatchFactionReply, "incense", u8"[0]", u8"祭神失败"},
      {DispatchFactionReply, "incense", u8"[28]", u8"祭神失败"},
      {DispatchFactionReply, "incense", u8"[]", u8""},
  };
  for (const Case& c : cases) {
    c.dispatch(session_, c.action, Reply(c.reply));
    std::vector<std::string> expected;
    if (!c.logged.empty()) expected.push_back(Gbk(c.logged));
    // Only messages tagged with the fixture's account key are taken.
    EXPECT_EQ(log_.TakeMessagesOf("[10001]"), expected)
        << c.action << " " << reinterpret_cast<const char*>(c.reply);
  }
}

// A partners_list reply is [entries, 0, 0, 0]. Each one replaces the whole list in reply order, so
// five entries become the two that follow.
TEST_F(SmallRepliesTest, PartnerListIsRebuiltWhole) {
  std::string five = "[[";
  for (int id = 1; id <= 5; ++id) five += (id > 1 ? "," : "") + PartnerEntryText(id);
  five += "],0,0,0]";
  DispatchPartnersReply(session_, "partners_list", ParseJson(five));
  ASSERT_EQ(session_.partners.size(), 5u);

  DispatchPartnersReply(session_, "partners_list",
                        ParseJson("[[" + PartnerEntryText(74) + "," + PartnerEntryText(9) +
                                  "],0,0,0]"));
  ASSERT_EQ(session_.partners.size(), 2u);
  EXPECT_EQ(session_.partners[0].partner_id, 74);
  EXPECT_EQ(session_.partners[1].partner_id, 9);
  const PartnerEntry& p = session_.partners[1];
  // Fields 1 to 3 and 6 to 14 are numbers, and 4 and 5 are texts.
  EXPECT_EQ(p.fields_1_3, (std::array<int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(p.field_4, "a");
  EXPECT_EQ(p.field_5, "b");
  EXPECT_EQ(p.fields_6_14, (std::array<int32_t, 9>{6, 7, 8, 9, 10, 11, 12, 13, 14}));

  // Three elements are too few; an empty group empties the list.
  DispatchPartnersReply(session_, "partners_list", ParseJson("[[],0,0]"));
  EXPECT_EQ(session_.partners.size(), 2u);
  DispatchPartnersReply(session_, "partners_list", ParseJson("[[],0,0,0]"));
  EXPECT_TRUE(session_.partners.empty());
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

// Entries need eighteen fields. A shorter one still takes a slot, left as a zeroed record, so
// later friends keep their positions.
TEST_F(SmallRepliesTest, FriendListKeepsAShortEntryInItsPlace) {
  DispatchFriendReply(session_, "get_friend_list",
                      ParseJson("[[" + FriendEntryText(501, "a") + "," + FriendEntryText(502, "b") +
                                "," + FriendEntryText(503, "c") + "]]"));
  ASSERT_EQ(session_.friends.size(), 3u);
  EXPECT_EQ(session_.friends[0].player_id, 501);
  EXPECT_EQ(session_.friends[1].name, "b");
  EXPECT_EQ(session_.friends[2].player_id, 503);
  EXPECT_EQ(session_.friends[2].name, "c");

  // Sixteen fields: skipped, its record zero in its place.
  DispatchFriendReply(session_, "get_friend_list",
                      ParseJson("[[" + FriendEntryText(601, "x") +
                                ",[602,\"y\",0,0,0,0,0,0,0,0,0,0,0,0,0,0]," +
                                FriendEntryText(603, "z") + "]]"));
  ASSERT_EQ(session_.friends.size(), 3u);
  EXPECT_EQ(session_.friends[0].player_id, 601);
  EXPECT_EQ(session_.friends[1].player_id, 0);
  EXPECT_EQ(session_.friends[1].name, "");
  EXPECT_EQ(session_.friends[2].name, "z");

  DispatchFriendReply(session_, "get_friend_list", ParseJson("[[]]"));
  EXPECT_TRUE(session_.friends.empty());
}

// When the entering nickname is the session's own, state 5 sets practising to 0 and state 0 sets
// it to 1. Another player's entry leaves the flag alone, and so does an empty own nickname, even
// when the entering nickname is also empty.
TEST_F(SmallRepliesTest, OwnTownEntryTellsWhetherThePlayerPractises) {
  struct Case {
    const char* what;
    std::u8string own;  // the session's nickname
    std::u8string entering;
    int state;
    int32_t before;
    int32_t after;
  } cases[] = {
      {"own, state 5", u8"仙人", u8"仙人", 5, 1, 0},
      {"own, state 0", u8"仙人", u8"仙人", 0, 0, 1},
      {"another player", u8"仙人", u8"凡人", 0, 0, 0},
      {"another player, state 5", u8"仙人", u8"凡人", 5, 1, 1},
      {"own nickname not known yet", u8"", u8"", 0, 0, 0},
      {"own nickname not known yet, state 5", u8"", u8"", 5, 1, 1},
  };
  for (const Case& c : cases) {
    session_.player.nickname = Gbk(c.own);
    session_.flags.practising = c.before;
    DispatchTownReply(session_, "enter_town", EnterTown(c.entering, c.state));
    EXPECT_EQ(session_.flags.practising, c.after) << c.what;
  }
  // 29 fields are too few.
  Json short_reply = EnterTown(u8"仙人", 0);
  // Deleting index 29 leaves 29 elements, which the reply handler rejects even for the player's
  // own entry.
  json_object_array_del_idx(short_reply.get(), 29, 1);
  session_.player.nickname = Gbk(u8"仙人");
  session_.flags.practising = 0;
  DispatchTownReply(session_, "enter_town", short_reply);
  EXPECT_EQ(session_.flags.practising, 0);
}

// The flag is set when the text at index 3 of any entry contains the marker with its opening
// bracket. The same words without the bracket, or an empty reply, do not count.
TEST_F(SmallRepliesTest, SuperGiftNoticeSetsTheArenaRewardFlag) {
  struct Case {
    const char8_t* reply;
    int32_t after;
  } cases[] = {
      {u8"[[[1,2,3,\"竞技场[排名15]\"]]]", 1},
      {u8"[[[1,2,3,\"礼包\"],[1,2,3,\"恭喜：竞技场[排名3]奖励\"]]]", 1},
      {u8"[[[1,2,3,\"竞技场排名15\"]]]", 0},
      {u8"[[[1,2,3,\"竞技场\"]]]", 0},
      {u8"[[]]", 0},
      {u8"[]", 0},
  };
  for (const Case& c : cases) {
    session_.flags.arena_reward_available = 0;
    DispatchNotifyReply(session_, "update_player_super_gift", Reply(c.reply));
    EXPECT_EQ(session_.flags.arena_reward_available, c.after)
        << reinterpret_cast<const char*>(c.reply);
  }
  // A set flag stays set whatever follows.
  DispatchNotifyReply(session_, "update_player_super_gift", Reply(u8"[[[1,2,3,\"礼包\"]]]"));
  // With no marker the flag stays 0, so this reply can set it but never clears it.
  EXPECT_EQ(session_.flags.arena_reward_available, 0);
  session_.flags.arena_reward_available = 1;
  DispatchNotifyReply(session_, "update_player_super_gift", Reply(u8"[[[1,2,3,\"礼包\"]]]"));
  EXPECT_EQ(session_.flags.arena_reward_available, 1);
  EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty());
}

// The marker must start on a character boundary: here its first byte would be the trail byte of
// the character before it.
TEST_F(SmallRepliesTest, SuperGiftMarkerInsideACharacterDoesNotCount) {
  const std::string marker = Gbk(u8"竞技场[排名");
  // A lead byte whose trail byte is the marker's first byte, then the marker's other bytes.
  std::string text = "\x81" + marker + "1]";
  // The JSON is built by hand because Reply converts from UTF-8, and these raw GBK bytes would not
  // pass through it.
  Json entry = Json::NewArray();
  for (int i = 0; i < 3; ++i) json_object_array_add(entry.get(), json_object_new_int(i));
  json_object_array_add(entry.get(), json_object_new_string(text.c_str()));
  Json group = Json::NewArray();
  json_object_array_add(group.get(), entry.release());
  Json reply = Json::NewArray();
  json_object_array_add(reply.get(), group.release());
  DispatchNotifyReply(session_, "update_player_super_gift", reply);
  EXPECT_EQ(session_.flags.arena_reward_available, 0);
}

// Each entry is [id, available, ...]. The flag becomes the highest id whose available is 1: 3 over
// 1, and 5 even though it comes first. When none is available it becomes 1, and a missing or empty
// list leaves it unchanged.
TEST_F(SmallRepliesTest, FateNpcIsTheHighestAvailable) {
  struct Case {
    const char* reply;
    int32_t before;
    int32_t after;
  } cases[] = {
      {"[0,[[1,1,0,0,0],[2,0,0,0,0],[3,1,0,0,0],[4,0,0,0,0]]]", 0, 3},
      {"[0,[[1,1,0,0,0],[2,0,0,0,0]]]", 7, 1},
      {"[0,[[5,1,0,0,0],[3,1,0,0,0]]]", 0, 5},
      {"[0,[[1,0,0,0,0],[2,0,0,0,0]]]", 4, 1},
      {"[0,[]]", 4, 4},
      {"[0]", 4, 4},
  };
  for (const Case& c : cases) {
    session_.activity.fate_npc_flag = c.before;
    DispatchFateReply(session_, "get_fate_npc", ParseJson(c.reply));
    EXPECT_EQ(session_.activity.fate_npc_flag, c.after) << c.reply;
  }
}

TEST_F(SmallRepliesTest, TemporaryFatesAreRebuilt) {
  // Each pair fills value and value_16; the -2 shows that value_16 keeps its sign.
  DispatchFateReply(session_, "get_temp_fate", ParseJson("[[[101,3],[102,-2],[103,9]]]"));
  ASSERT_EQ(session_.activity.temp_fates.size(), 3u);
  EXPECT_EQ(session_.activity.temp_fates[0].value, 101);
  EXPECT_EQ(session_.activity.temp_fates[1].value_16, -2);
  EXPECT_EQ(session_.activity.temp_fates[2].value, 103);
  EXPECT_EQ(session_.activity.temp_fates[2].value_16, 9);
  // A reply with no group is ignored, while an empty group empties the list.
  DispatchFateReply(session_, "get_temp_fate", ParseJson("[]"));
  EXPECT_EQ(session_.activity.temp_fates.size(), 3u);
  DispatchFateReply(session_, "get_temp_fate", ParseJson("[[]]"));
  EXPECT_TRUE(session_.activity.temp_fates.empty());
}

// Replies that are recognised and ignored, and names that differ from a handled one only in
// case, leave everything as it was and log nothing; each carries what would change something if
// it were handled.
TEST_F(SmallRepliesTest, IgnoredActionsChangeNothing) {
  using Dispatch = void (*)(AccountSession&, std::string_view, const Json&);
  // This is the player's own entry with state 0, which would set practising if handled.
  const Json town = EnterTown(u8"仙人", 0);
  // It holds an available fate with id 5 and an entry with the marker text, so handling it would
  // change the fate flag or the arena flag.
  const Json anything = Reply(u8"[[[5,1,0,0,0]],[[1,2,3,\"竞技场[排名1]\"]],2,3,4]");
  struct Case {
    Dispatch dispatch;
    const char* action;
    Json reply;
  } cases[] = {
      {DispatchTownReply, "player_count", town},
      {DispatchTownReply, "Enter_town", town},
      {DispatchDeployReply, "up_deploy", anything},
      {DispatchDeployReply, "deploy_list", anything},
      {DispatchNotifyReply, "new_research_notify", anything},
      {DispatchNotifyReply, "notify_player_mission_practice_status", anything},
      {DispatchNotifyReply, "change_equip", anything},
      {DispatchNotifyReply, "update_player_Super_gift", Reply(u8"[[[1,2,3,\"竞技场[排名1]\"]]]")},
      {DispatchFateReply, "appoint_fate_npc", anything},
      {DispatchFateReply, "get_scrap_amount", anything},
      {DispatchFateReply, "Get_fate_npc", ParseJson("[0,[[5,1,0,0,0]]]")},
      {DispatchFateReply, "get_temp_Fate", ParseJson("[[[1,2]]]")},
      {DispatchPartnersReply, "now_and_next_Recommend_role_list", anything},
      {DispatchPartnersReply, "Partners_invite", ParseJson("[2]")},
      {DispatchPartnersReply, "partners_List", ParseJson("[[" + PartnerEntryText(1) + "],0,0,0]")},
      {DispatchFriendReply, "ADD_FRIEND", ParseJson("[0]")},
      {DispatchFriendReply, "get_friend_List", ParseJson("[[" + FriendEntryText(1, "a") + "]]")},
      {DispatchFactionReply, "Incense", ParseJson("[29]")},
      {DispatchTrainingReply, "modify_role_data", anything},
      {DispatchTrainingReply, "training", anything},
      {DispatchTrainingReply, "panel_show", anything},
  };
  // Distinct nonzero values in every list make any change to them visible.
  session_.activity.fate_npc_flag = 2;
  session_.activity.temp_fates = {TempFate{7, 8}};
  session_.friends = {FriendEntry{9, "f"}};
  session_.partners = {PartnerEntry{}};
  for (const Case& c : cases) {
    c.dispatch(session_, c.action, c.reply);
    EXPECT_EQ(session_.flags.practising, 0) << c.action;
    EXPECT_EQ(session_.flags.arena_reward_available, 0) << c.action;
    EXPECT_EQ(session_.activity.fate_npc_flag, 2) << c.action;
    ASSERT_EQ(session_.activity.temp_fates.size(), 1u) << c.action;
    EXPECT_EQ(session_.activity.temp_fates[0].value, 7) << c.action;
    ASSERT_EQ(session_.friends.size(), 1u) << c.action;
    EXPECT_EQ(session_.friends[0].player_id, 9) << c.action;
    ASSERT_EQ(session_.partners.size(), 1u) << c.action;
    EXPECT_EQ(session_.partners[0].partner_id, 0) << c.action;
    // No action here may log a message for this account.
    EXPECT_TRUE(log_.TakeMessagesOf("[10001]").empty()) << c.action;
  }
}

}  // namespace
