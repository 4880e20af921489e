#include "core/reply_dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <string>

#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/panel_refresh.h"
#include "core/reply_decoding.h"
#include "core/session_ref.h"
#include "platform/game_socket.h"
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

namespace {

// The modules whose replies the program handles, with their dispatchers; every other module
// (chat among them) is decoded and dropped.
const ModuleRoute kModuleRoutes[] = {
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

constexpr std::string_view kChatModule = "Mod_Chat_Base";

uint32_t ReadLength(const std::string& buffer, size_t at) {
  const auto* b = reinterpret_cast<const unsigned char*>(buffer.data() + at);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

void PostCut(AccountSession& session) {
  GameConnection& c = session.connection;
  if (c.cut_posted) return;
  std::weak_ptr<AccountSession> weak = session.weak_from_this();
  QCoreApplication* app = QCoreApplication::instance();
  if (weak.expired() || !app) return;
  c.cut_posted = true;
  QMetaObject::invokeMethod(
      app,
      [weak] {
        std::shared_ptr<AccountSession> s = weak.lock();
        if (!s) return;
        // From here on a new arrival needs a cut of its own: this one may be inside a
        // handler's wait when it comes.
        s->connection.cut_posted = false;
        CutReplyFrames(*s);
      },
      Qt::QueuedConnection);
}

// Drops the bytes that are cut already, once they are at least half the buffer, so that many
// frames in one buffer cost linear time.
void CompactBuffer(GameConnection& c) {
  if (c.receive_offset == 0) return;
  if (c.receive_offset >= c.receive_buffer.size()) {
    c.receive_buffer.clear();
    c.receive_offset = 0;
  } else if (c.receive_offset * 2 >= c.receive_buffer.size()) {
    c.receive_buffer.erase(0, c.receive_offset);
    c.receive_offset = 0;
  }
}

bool IsSelectedAccount(const AccountSession& session) {
  const AccountSession* selected = SessionAt(g_selected_account);
  return selected && selected->player.nickname == session.player.nickname;
}

}  // namespace

const ModuleRoute* FindModuleRoute(std::string_view module) {
  for (const ModuleRoute& route : kModuleRoutes)
    if (route.module == module) return &route;
  return nullptr;
}

void OnGameSocketData(AccountSession& session, GameSocket& socket, std::string_view bytes) {
  if (session.removed || session.connection.socket.get() != &socket) return;
  ReceiveGameData(session, bytes);
}

void ReceiveGameData(AccountSession& session, std::string_view bytes) {
  GameConnection& c = session.connection;
  if (c.link_state == "step1") {
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    if (text.find("<?xml") != std::string_view::npos) c.wait_countdown = 0;
    return;
  }
  if (c.link_state == "step2") {
    if (bytes == std::string_view("\x01", 1)) c.wait_countdown = 0;
    return;
  }
  if (bytes.empty()) return;
  c.receive_buffer.append(bytes);
  PostCut(session);
}

void CutReplyFrames(AccountSession& session) {
  SessionRef ref(session);
  GameConnection& c = session.connection;
  while (!ref.Gone()) {
    // Read afresh every time: the dispatch below may have changed the buffer.
    const size_t at = c.receive_offset;
    if (c.receive_buffer.size() < at + 4) break;
    const int64_t length = static_cast<int32_t>(ReadLength(c.receive_buffer, at));
    if (length < 1 || length > static_cast<int64_t>(kMaxReplyFrameBytes)) {
      LogAccountLine(session, 1,
                     "->收到长度为" + std::to_string(length) + "的回复帧，已丢弃未处理的数据");
      c.receive_buffer.clear();
      c.receive_offset = 0;
      return;
    }
    const size_t end = at + 4 + static_cast<size_t>(length);
    if (c.receive_buffer.size() < end) break;
    std::string payload = c.receive_buffer.substr(at + 4, static_cast<size_t>(length));
    c.receive_offset = end;
    CompactBuffer(c);
    DispatchReply(session, payload);
  }
  CompactBuffer(c);
}

void DispatchReply(AccountSession& session, std::string_view payload) {
  DecodedMessage message = DecodeReply(payload);
  if (!message.error.empty()) {
    LogAccountLine(session, 1, "->回复已丢弃：" + message.error);
    return;
  }
  if (message.module.empty() || message.action.empty()) return;
  GameConnection& c = session.connection;
  if (message.action == c.awaited_action &&
      (c.awaited_module.empty() || message.module == c.awaited_module))
    c.wait_countdown = 0;
  if (message.module == kChatModule) return;
  const ModuleRoute* route = FindModuleRoute(message.module);
  if (!route) return;
  route->dispatcher(session, message.action, message.reply);
  if (route->refresh && !session.removed && IsSelectedAccount(session)) route->refresh(session);
}
