// The receive path of an account: handshake answers, frames cut from the receive buffer, and
// the dispatch of decoded replies with its wait clearing, routing and panel redraws.
#include "core/reply_dispatch.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/account_list.h"
#include "core/account_session.h"
#include "core/panel_refresh.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/wait_pumping.h"
#include "replies/character/deploy_replies.h"
#include "replies/character/faction_replies.h"
#include "replies/character/farm_replies.h"
#include "replies/character/fate_replies.h"
#include "replies/character/friend_replies.h"
#include "replies/character/item_replies.h"
#include "replies/character/mission_replies.h"
#include "replies/character/multiple_mission_replies.h"
#include "replies/character/notify_replies.h"
#include "replies/character/partners_replies.h"
#include "replies/character/player_replies.h"
#include "replies/character/quest_replies.h"
#include "replies/character/research_replies.h"
#include "replies/character/role_replies.h"
#include "replies/character/town_replies.h"
#include "replies/character/training_replies.h"
#include "replies/character/travel_event_replies.h"
#include "replies/events/assistant_replies.h"
#include "replies/events/get_peach_replies.h"
#include "replies/events/hero_mission_replies.h"
#include "replies/events/heroes_war_replies.h"
#include "replies/events/mission_box_replies.h"
#include "replies/events/mission_practice_replies.h"
#include "replies/events/pet_animal_replies.h"
#include "replies/events/plant_replies.h"
#include "replies/events/qzone_replies.h"
#include "replies/events/roll_cake_replies.h"
#include "replies/events/send_flower_replies.h"
#include "replies/events/special_partner_replies.h"
#include "replies/events/super_sport_replies.h"
#include "replies/events/take_bible_replies.h"
#include "replies/events/tower_replies.h"
#include "replies/events/treasure_hunt_replies.h"
#include "replies/events/world_boss_replies.h"
#include "replies/events/world_war_replies.h"
#include "replies/events/worship_mars_replies.h"
#include "replies/events/yellow_gift_replies.h"
#include "replies/events/zodiac_replies.h"
#include "tests/support/test_doubles.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_countdown_ticker.h"

namespace {

// A camp salary reply logs its amount, so the log shows which frames were dispatched, in order.
std::string SalaryPayload(int amount) {
  // The payload is the module number, the action number, one more byte, then the amount as a
  // 32-bit big-endian value; amount 1 gives seven bytes ending 00 00 00 01.
  char hex[32];
  std::snprintf(hex, sizeof(hex), "00 14 47 %08X", static_cast<unsigned>(amount));
  return FromHex(hex);
}
std::string FrameOf(const std::string& payload) {
  // Prefixes the payload with its length as four big-endian bytes: a seven-byte salary payload
  // gets 00 00 00 07, making an eleven-byte frame.
  const auto n = static_cast<uint32_t>(payload.size());
  std::string head{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                   static_cast<char>(n >> 8), static_cast<char>(n)};
  return head + payload;
}
std::string SalaryFrame(int amount) { return FrameOf(SalaryPayload(amount)); }

std::string Compress(const std::string& bytes) {
  // compressBound gives the most space compress can need; compress writes the real size back and
  // the string is cut to it. EXPECT is used since ASSERT works only in functions returning void.
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()),
            Z_OK);
  out.resize(size);
  return out;
}

class ReplyDispatchTest : public ::testing::Test {
 protected:
  // The shipped tables are loaded once for the whole suite.
  static void SetUpTestSuite() { LoadProtocolTables(); }
  ReplyDispatchTest() {
    // Starting with no sessions makes account 10001 the first listed, selection number 1 in the
    // redraw test.
    ReleaseAllSessions();
    session_ = &List("10001", "");
    // The online state sends arriving bytes to frame cutting; the handshake test sets step1 and
    // step2 itself.
    session_->connection.link_state = "online";
  }
  ~ReplyDispatchTest() override {
    ReleaseAllSessions();
    // The redraw test's refreshers capture one of its locals by reference, so they and the request
    // sink are reset before the next test.
    g_panel_refreshers = {};
    SetRequestSinkForTests(nullptr);
  }

  static AccountSession& List(const std::string& key, const std::string& nickname) {
    AccountSession login;
    login.connection.account_key = key;
    login.connection.host = "game.example";
    // AddSession returns the listed session's number, and the nickname is set on the session
    // SessionAt gives for it.
    const int32_t n = AddSession(login);
    AccountSession& listed = *SessionAt(n);
    listed.player.nickname = nickname;
    return listed;
  }

  // The messages logged so far, without time stamps and keys.
  std::vector<std::string> Logged() const {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log_.text.size()) {
      size_t end = log_.text.find("\r\n", at);
      std::string line = log_.text.substr(at, end - at);
      // Drops everything through the first ']' and the space after it, then a leading '[10001]': a
      // line '[stamp] [10001]text' becomes 'text'.
      line.erase(0, line.find(']') + 2);
      if (line.rfind("[10001]", 0) == 0) line.erase(0, 7);
      lines.push_back(line);
      at = end + 2;
    }
    return lines;
  }
  static std::vector<std::string> Salaries(std::initializer_list<int> amounts) {
    std::vector<std::string> lines;
    // An expected line is the GBK salary text followed by the amount in decimal.
    for (int a : amounts) lines.push_back(Gbk(u8"领取工资:") + std::to_string(a));
    return lines;
  }

  // Collects what the code under test logs, as CRLF-separated lines in text.
  RecordingLogBox log_;
  AccountSession* session_ = nullptr;
};

TEST_F(ReplyDispatchTest, CutsWholeFramesFromWhatArrived) {
  const std::string f1 = SalaryFrame(1), f2 = SalaryFrame(2), f3 = SalaryFrame(3);
  // A rejected length logs this prefix, the length as a signed number and a note that unprocessed
  // data was dropped: FF FF FF FE reads as -2 and 00 80 00 01 as 8388609, one byte over 8 MiB,
  // while 00 80 00 00 is exactly 8 MiB and waits for its bytes.
  const std::string bad_length = Gbk(u8"->收到长度为");
  struct Case {
    const char* name;
    std::vector<std::string> arrivals;  // each one cut before the next arrives
    std::vector<std::string> logged;
    std::string left;  // bytes still waiting in the buffer
  } cases[] = {
      {"two whole frames in one arrival", {f1 + f2}, Salaries({1, 2}), ""},
      {"three, the last incomplete",
       {f1 + f2 + f3.substr(0, 9)},
       Salaries({1, 2}),
       f3.substr(0, 9)},
      {"split over arrivals",
       {f1.substr(0, 3), f1.substr(3, 5), f1.substr(8) + f2.substr(0, 6), f2.substr(6)},
       Salaries({1, 2}),
       ""},
      {"fewer than four bytes wait", {f1.substr(0, 2)}, {}, f1.substr(0, 2)},
      {"length 0 drops the buffer, later frames go on",
       {FromHex("00 00 00 00") + f1, f2},
       {bad_length + Gbk(u8"0的回复帧，已丢弃未处理的数据"), Salaries({2})[0]},
       ""},
      {"negative length",
       {f1 + FromHex("FF FF FF FE 00 16") + f2},
       {Salaries({1})[0], bad_length + Gbk(u8"-2的回复帧，已丢弃未处理的数据")},
       ""},
      {"over 8 MiB",
       {FromHex("00 80 00 01 00 16 00 00")},
       {bad_length + Gbk(u8"8388609的回复帧，已丢弃未处理的数据")},
       ""},
      {"8 MiB exactly waits for its bytes",
       {FromHex("00 80 00 00 00 16 00 00")},
       {},
       FromHex("00 80 00 00 00 16 00 00")},
  };
  for (const Case& c : cases) {
    GameConnection& link = session_->connection;
    // Each case starts from an empty buffer with the offset at 0, so nothing carries over from the
    // case before.
    link.receive_buffer.clear();
    link.receive_offset = 0;
    log_.text.clear();
    for (const std::string& bytes : c.arrivals) {
      ReceiveGameData(*session_, bytes);
      // An arrival only posts the cut; pumping runs it before the next arrival comes.
      WaitPumping(0);
    }
    EXPECT_EQ(Logged(), c.logged) << c.name;
    // Bytes before receive_offset may still sit in the buffer after being consumed, so only the
    // part from the offset is compared.
    EXPECT_EQ(ToHex(link.receive_buffer.substr(link.receive_offset)), ToHex(c.left)) << c.name;
  }
}

TEST_F(ReplyDispatchTest, ArrivalsBeforeTheCutShareOne) {
  ReceiveGameData(*session_, SalaryFrame(1));
  // The second arrival finds this cut still posted and only adds its bytes, posting no other.
  EXPECT_TRUE(session_->connection.cut_posted);
  ReceiveGameData(*session_, SalaryFrame(2));
  EXPECT_TRUE(Logged().empty());  // the data handler never dispatches
  WaitPumping(0);
  EXPECT_FALSE(session_->connection.cut_posted);
  EXPECT_EQ(Logged(), Salaries({1, 2}));
  // A second pump finds no cut posted and nothing new, so no frame is dispatched twice.
  WaitPumping(0);
  EXPECT_EQ(Logged(), Salaries({1, 2}));
}

// A handler's nested request is answered while the outer cut is inside that handler: the nested
// cut takes the frames that were waiting and the reply, in order, and the outer cut then goes on
// from the buffer as it stands.
TEST_F(ReplyDispatchTest, NestedArrivalDuringAHandlerKeepsTheOrder) {
  SteppingWaitClock clock(100);
  WaitCountdownTicker ticker(10);
  // Each request the session sends is answered at once by feeding another frame and salary 3 into
  // the same session, while the outer cut is still inside the handler that sent it.
  SetRequestSinkForTests([](AccountSession& s, const Bytes&) {
    ReceiveGameData(s,
                    FrameOf(FromHex("00 25 00 00 00 00 00 00 0E 10 00 00 00 05")) + SalaryFrame(3));
    return true;
  });
  session_->connection.player_id = "812";
  const std::string update_practice = FrameOf(FromHex("00 66 4C 00 00 03 2C"));
  ReceiveGameData(*session_, update_practice + SalaryFrame(1) + SalaryFrame(2));
  WaitPumping(0);
  // Salaries 1 and 2 were waiting before the nested arrival, yet they come out before salary 3,
  // each once, and the buffer ends empty.
  EXPECT_EQ(Logged(), Salaries({1, 2, 3}));
  EXPECT_EQ(session_->countdowns[CountdownSlot::practice], 3600);
  EXPECT_EQ(session_->connection.receive_buffer, "");
  EXPECT_EQ(ticker.expired(), 0);
}

TEST_F(ReplyDispatchTest, RemovedSessionStopsTheCut) {
  session_->removed = true;
  const std::string frames = SalaryFrame(1) + SalaryFrame(2);
  // The bytes are put in the buffer and CutReplyFrames is called directly, so only the removed
  // flag keeps them from dispatch and leaves the buffer as it was.
  session_->connection.receive_buffer = frames;
  CutReplyFrames(*session_);
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(session_->connection.receive_buffer, frames);
}

TEST_F(ReplyDispatchTest, HandshakeAnswersEndTheWaitOnly) {
  struct Case {
    const char* state;
    std::string bytes;
    bool ends_wait;
  } cases[] = {
      {"step1", "<?xml version=\"1.0\"?><cross-domain-policy/>", true},
      {"step1", "policy: <?xml", true},
      {"step1", "<?XML version", false},
      {"step1", std::string("ab\0<?xml", 8), false},  // the text ends at the zero byte
      {"step1", "", false},
      {"step2", "\x01", true},
      {"step2", "\x01\x01", false},
      {"step2", std::string("\0", 1), false},
      {"step2", SalaryFrame(1), false},
  };
  // In step1 the text must contain "<?xml" in exactly that case, at any position; in step2 it must
  // be exactly one byte 01. Either way the bytes are consumed, no cut is posted and nothing is
  // logged, even for a whole salary frame.
  for (const Case& c : cases) {
    GameConnection& link = session_->connection;
    link.link_state = c.state;
    // Each case sets a wait of 10; it reads 0 afterwards only when the answer ended it.
    link.wait_countdown = 10;
    ReceiveGameData(*session_, c.bytes);
    WaitPumping(0);
    EXPECT_EQ(link.wait_countdown == 0, c.ends_wait) << c.state << " " << ToHex(c.bytes);
    EXPECT_EQ(link.receive_buffer, "") << c.state << " " << ToHex(c.bytes);
    EXPECT_FALSE(link.cut_posted);
  }
  EXPECT_TRUE(Logged().empty());
}

TEST_F(ReplyDispatchTest, AwaitedReplyEndsTheWait) {
  const std::string server_time = FromHex("00 16 00 00 30 39");
  struct Case {
    const char* name;
    const char* awaited_module;
    const char* awaited_action;
    std::string payload;
    bool ends_wait;
  } cases[] = {
      {"the awaited reply", "Mod_Player_Base", "server_time", server_time, true},
      {"compressed", "Mod_Player_Base", "server_time", Compress(server_time), true},
      {"another action", "Mod_Player_Base", "login", server_time, false},
      // Mod_TreasureHunt_Base challenge
      {"same action of another module", "Mod_Zodiac_Base", "challenge",
       FromHex("4A 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), false},
      {"no module awaited: the action decides", "", "challenge",
       FromHex("4A 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), true},
      {"chat is awaited like any other", "Mod_Chat_Base", "chat_with_players", FromHex("06 00"),
       true},
      {"a module the map lacks", "Mod_Player_Base", "server_time", FromHex("11 16 00 00 30 39"),
       false},
      {"an action its module lacks", "Mod_Player_Base", "server_time", FromHex("00 C8 00 00"),
       false},
      {"a stream that does not inflate", "Mod_Player_Base", "login", FromHex("78 9C 00 00 00"),
       false},
  };
  for (const Case& c : cases) {
    GameConnection& link = session_->connection;
    // An empty awaited module lets the action name alone decide, so another module's challenge
    // reply ends that wait but not one awaiting Mod_Zodiac_Base.
    link.awaited_module = c.awaited_module;
    link.awaited_action = c.awaited_action;
    link.wait_countdown = 10;
    link.player_id = "";
    // DispatchReply takes a bare payload with no length prefix; the wait drops to 0 only when the
    // decoded module and action match the awaited ones.
    DispatchReply(*session_, c.payload);
    EXPECT_EQ(link.wait_countdown == 0, c.ends_wait) << c.name;
    EXPECT_EQ(link.awaited_action, c.awaited_action) << c.name;  // stays for the next reply
    EXPECT_EQ(link.player_id, "") << c.name;
  }
  // Both server_time cases set it to 12345, the decoded 00 00 30 39.
  EXPECT_EQ(session_->connection.server_time, 12345);
  // Of the nine cases only the stream that fails to inflate logs anything.
  ASSERT_EQ(Logged().size(), 1u);
  EXPECT_EQ(Logged()[0], Gbk(u8"->回复已丢弃：压缩的回复无法解压（数据损坏，或解压后超过8MB）"));
}

TEST_F(ReplyDispatchTest, EveryHandledModuleHasItsDispatcher) {
  struct Route {
    const char* module;
    ModuleReplyDispatcher dispatcher;
    // Modules with a panel to redraw name its refresher, the rest leave it null, and the found
    // route must match either way.
    void (*refresh)(AccountSession&) = nullptr;
  } routes[] = {
      {"Mod_Player_Base", &DispatchPlayerReply, &ShowAccountInfo},
      {"Mod_Town_Base", &DispatchTownReply},
      {"Mod_Item_Base", &DispatchItemReply},
      {"Mod_Quest_Base", &DispatchQuestReply},
      {"Mod_Mission_Base", &DispatchMissionReply},
      {"Mod_Role_Base", &DispatchRoleReply},
      {"Mod_Research_Base", &DispatchResearchReply},
      {"Mod_Partners_Base", &DispatchPartnersReply},
      {"Mod_Friend_Base", &DispatchFriendReply},
      {"Mod_Faction_Base", &DispatchFactionReply},
      {"Mod_Deploy_Base", &DispatchDeployReply},
      {"Mod_Training_Base", &DispatchTrainingReply},
      {"Mod_Farm_Base", &DispatchFarmReply},
      {"Mod_MultipleMission_Base", &DispatchMultipleMissionReply, &ShowMultipleMissionTime},
      {"Mod_Notify_Base", &DispatchNotifyReply},
      {"Mod_TravelEvent_Base", &DispatchTravelEventReply},
      {"Mod_Fate_Base", &DispatchFateReply},
      {"Mod_WorldBoss_Base", &DispatchWorldBossReply, &ShowWorldBossStatus},
      {"Mod_MissionPractice_Base", &DispatchMissionPracticeReply},
      {"Mod_SuperSport_Base", &DispatchSuperSportReply},
      {"Mod_TakeBible_Base", &DispatchTakeBibleReply},
      {"Mod_SendFlower_Base", &DispatchSendFlowerReply},
      {"Mod_Tower_Base", &DispatchTowerReply},
      {"Mod_HeroMission_Base", &DispatchHeroMissionReply},
      {"Mod_RollCake_Base", &DispatchRollCakeReply},
      {"Mod_GetPeach_Base", &DispatchGetPeachReply},
      {"Mod_WorshipMars_Base", &DispatchWorshipMarsReply},
      {"Mod_HeroesWar_Base", &DispatchHeroesWarReply, &ShowHeroesWarTime},
      {"Mod_Zodiac_Base", &DispatchZodiacReply},
      {"Mod_PetAnimal_Base", &DispatchPetAnimalReply},
      {"Mod_Assistant_Base", &DispatchAssistantReply},
      {"Mod_YellowGift_Base", &DispatchYellowGiftReply},
      {"Mod_SpecialPartner_Base", &DispatchSpecialPartnerReply},
      {"Mod_TreasureHunt_Base", &DispatchTreasureHuntReply},
      {"Mod_MissionBox_Base", &DispatchMissionBoxReply},
      {"Mod_WorldWar_Base", &DispatchWorldWarReply},
      {"Mod_Qzone_Base", &DispatchQzoneReply},
      {"Mod_Plant_Base", &DispatchPlantReply},
  };
  int modules_in_map = 0;
  // Module numbers are one payload byte, so 0 to 255 covers the whole map; a mapped module absent
  // from routes must have no route.
  for (int number = 0; number < 256; ++number) {
    const std::string module = LookupModuleName(number);
    if (module.empty()) continue;
    ++modules_in_map;
    const ModuleRoute* route = FindModuleRoute(module);
    const Route* expected = nullptr;
    for (const Route& r : routes)
      if (module == r.module) expected = &r;
    if (!expected) {
      EXPECT_EQ(route, nullptr) << module;
      continue;
    }
    ASSERT_NE(route, nullptr) << module;
    EXPECT_EQ(route->dispatcher, expected->dispatcher) << module;
    EXPECT_EQ(route->refresh, expected->refresh) << module;
  }
  // This pass catches a route whose module name the map lacks, which the loop over numbers never
  // reaches.
  for (const Route& r : routes) EXPECT_NE(FindModuleRoute(r.module), nullptr) << r.module;
  // routes lists 38 modules, so more than 38 mapped means at least one module, such as chat, is
  // decoded but not routed.
  EXPECT_GT(modules_in_map, 38);
  EXPECT_EQ(FindModuleRoute("Mod_Chat_Base"), nullptr);
  // Route lookup is case-sensitive.
  EXPECT_EQ(FindModuleRoute("mod_player_base"), nullptr);
}

TEST_F(ReplyDispatchTest, RedrawsFollowRepliesOfTheSelectedAccount) {
  const std::string player = FromHex("00 01");  // player_first_init: no handler acts on it
  const std::string team = FromHex("0E 67 00 00");
  const std::string boss = FromHex("18 01");
  const std::string war = FromHex("2A 04 00");
  const std::string town = FromHex("01 00");
  // Selection numbers follow listing order: 1 is session_ (A), 2 is b, 3 twin, 4 the blank 10004,
  // 5 blank_b, and 6 is past the end.
  session_->player.nickname = "A";
  AccountSession& b = List("10002", "B");
  AccountSession& twin = List("10003", "B");
  List("10004", "");
  AccountSession& blank_b = List("10005", "");
  struct Case {
    const char* name;
    AccountSession* replying;
    int32_t selected;
    std::string payload;
    std::string redrawn;  // "" for none, else which panel and for which account
  } cases[] = {
      {"player reply of the selected account", &b, 2, player, "info 10002"},
      {"another account is selected", &b, 1, player, ""},
      {"none selected", &b, 0, player, ""},
      {"selection past the end", &b, 6, player, ""},
      {"another account of the same nickname", &twin, 2, player, ""},
      {"both nicknames still empty", &blank_b, 4, player, ""},
      {"the selected one of the empty nicknames", &blank_b, 5, player, "info 10005"},
      {"team dungeon", &b, 2, team, "team 10002"},
      {"world boss", &b, 2, boss, "boss 10002"},
      {"heroes war", &b, 2, war, "war 10002"},
      {"no panel for the town", &b, 2, town, ""},
  };
  std::string redrawn;
  // Each recorder appends the panel name and the replying account's key, so a case expects one
  // such pair, or an empty string when no refresher ran.
  auto recorder = [&](const char* what) {
    return [&redrawn, what](AccountSession& s) {
      redrawn += std::string(what) + " " + s.connection.account_key;
    };
  };
  g_panel_refreshers.account_info = recorder("info");
  g_panel_refreshers.multiple_mission_time = recorder("team");
  g_panel_refreshers.world_boss_status = recorder("boss");
  g_panel_refreshers.heroes_war_time = recorder("war");
  for (const Case& c : cases) {
    redrawn.clear();
    g_selected_account = c.selected;
    // A redraw needs the replying session to be the selected one itself: twin shares b's nickname
    // and blank_b shares the empty nickname of 10004, yet neither redraws while the other is
    // selected.
    DispatchReply(*c.replying, c.payload);
    EXPECT_EQ(redrawn, c.redrawn) << c.name;
  }
  g_panel_refreshers = {};
  g_selected_account = 2;
  // Dispatch for the selected account must still go through with every refresher unset.
  DispatchReply(b, player);  // no window: nothing to redraw
}

}  // namespace
