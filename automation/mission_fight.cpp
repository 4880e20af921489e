#include "automation/mission_fight.h"

#include <algorithm>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/game_data.h"
#include "core/http_client.h"
#include "core/session_ref.h"
#include "platform/gbk_text.h"
#include "requests/mission_requests.h"
#include "requests/player_requests.h"

namespace {

constexpr int32_t kMissionWarActivity = 13;
constexpr int kMaxCoolDownWaits = 5;
// One account's cool-down must not hold every other account's cycle for hours.
constexpr int64_t kMaxCoolDownWaitMs = 60000;
constexpr int kPauseAfterFightMs = 2000;
// About 2.5 s a monster: a template of thousands would hold the account's fights for hours.
constexpr int kMaxMonstersPerFight = 100;
// No real template comes near this; a longer body is no template.
constexpr size_t kMaxTemplateBytes = 1u << 20;

bool IsNumber(const Json& v) {
  const json_type type = json_object_get_type(v.get());
  return v && (type == json_type_int || type == json_type_double);
}

bool IsDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Asks for the cool-down, then waits it out and asks again, five waits at most: after the
// fifth the fight goes ahead whatever the server says. False when the session went.
bool WaitOutMissionWar(AccountSession& session, const SessionRef& ref) {
  Player_get_player_war_cd_time(session, kMissionWarActivity);
  if (ref.Gone()) return false;
  for (int waits = 0; waits < kMaxCoolDownWaits; ++waits) {
    const int64_t seconds = session.countdowns[CountdownSlot::mission_war];
    if (seconds <= 0) break;
    if (!ref.Wait(static_cast<int>(std::min(seconds * 1000, kMaxCoolDownWaitMs)))) return false;
    Player_get_player_war_cd_time(session, kMissionWarActivity);
    if (ref.Gone()) return false;
  }
  return true;
}

}  // namespace

void FightMission(AccountSession& session, int32_t mission_id,
                  const std::function<bool()>& stop_requested) {
  SessionRef ref(session, stop_requested);
  if (ref.Gone() || session.player.power == 0) return;
  // Only this entry's reply may let the fight start, never a flag an earlier fight left.
  session.activity.in_mission = 0;
  Mission_enter_mission(session, mission_id);
  if (ref.Gone()) return;
  if (session.activity.in_mission == 0) {
    LogAccountLine(session, 1, "未能进入任务副本");
    return;
  }
  // The fight walks its own reference: a nested fight may store another template meanwhile.
  const Json mission_template = FetchMissionTemplate(mission_id);
  if (ref.Gone()) return;
  session.activity.mission_template = mission_template;

  const Json scenes = mission_template.Member("scenes");
  const size_t scene_count = scenes.Size();
  if (scene_count == 0) {
    LogAccountLine(session, 1, "未获得副本怪物信息");
    return;
  }
  int fought = 0;
  bool capped = false;
  for (size_t i = 0; i < scene_count && !capped; ++i) {
    const Json monsters = scenes.At(i).Member("monsters");
    const size_t monster_count = monsters.Size();
    for (size_t j = 0; j < monster_count; ++j) {
      const Json monster = monsters.At(j);
      const Json id = monster.Member("id");
      if (!IsNumber(id)) continue;
      if (fought == kMaxMonstersPerFight) {
        const std::string count = std::to_string(kMaxMonstersPerFight);
        LogAccountLine(session, 1, "副本怪物超过" + count + "个，只打前" + count + "个");
        capped = true;
        break;
      }
      ++fought;
      const Json monster_id = monster.Member("monster_id");
      const std::string name =
          IsNumber(monster_id) ? MonsterName(JsonToInt32(monster_id.get())) : "";
      if (!WaitOutMissionWar(session, ref)) return;
      LogAccountLine(session, 1, "打怪:" + name);
      Mission_fight_monster(session, JsonToInt32(id.get()));
      if (ref.Gone() || !ref.Wait(kPauseAfterFightMs)) return;
    }
  }
  Mission_rank_mission(session);
  if (ref.Gone()) return;
  Mission_open_box(session);
  if (ref.Gone()) return;
  Mission_pickup_award(session);
}

void ListMissionTowns(std::vector<int32_t>& towns, bool from_fourth) {
  towns.clear();
  const Json& table = g_game_data.towns;
  if (!table.IsObject()) return;
  json_object_object_foreach(table.get(), key, entry) {
    const Json town_number = Json::Share(entry).At(3);
    if (!IsNumber(town_number)) continue;
    const int64_t n = JsonToInt64(town_number.get());
    if (n < 1 || n > 50 || (from_fourth && n < 4)) continue;
    towns.push_back(TextToInt32(key));
  }
}

Json FetchMissionTemplate(int32_t mission_id) {
  if (g_game_data.client_url.empty()) return Json::NewObject();
  const BoundedHttpResult result = RunBoundedHttpRequest(
      g_game_data.client_url + "assets/templet/mission/" + std::to_string(mission_id) + ".txt",
      "GET", "", "", RequestProxy(g_proxy.Get()), kMaxTemplateBytes);
  if (result.cut) return Json::NewObject();
  Json document = ParseJson(result.body);
  if (!document.IsObject()) return Json::NewObject();
  return document;
}

std::string MonsterName(int32_t monster_id) {
  const Json& table = g_game_data.monsters;
  if (!table.IsObject()) return "";
  json_object_object_foreach(table.get(), key, entry) {
    (void)key;
    const Json row = Json::Share(entry);
    const Json id = row.At(0);
    int64_t value = 0;
    if (IsNumber(id)) {
      value = JsonToInt64(id.get());
    } else if (IsDigits(JsonToText(id.get()))) {
      value = TextToInt32(JsonToText(id.get()));
    } else {
      continue;
    }
    if (value != monster_id) continue;
    const Json name = row.At(1);
    return json_object_is_type(name.get(), json_type_string) ? JsonToText(name.get()) : "";
  }
  return "";
}
