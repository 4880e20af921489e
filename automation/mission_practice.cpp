#include "automation/mission_practice.h"

#include <algorithm>
#include <string>

#include "automation/mission_fight.h"
#include "automation/start_time_gate.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/mission_box_requests.h"
#include "requests/mission_practice_requests.h"
#include "requests/mission_requests.h"
#include "requests/town_helpers.h"

namespace {

constexpr int32_t kPowerPerFight = 5;
constexpr int32_t kSingleFightMode = 1;
// The sweep's stamina travels in a 16-bit field: more would arrive negative.
constexpr int64_t kMaxSweepPower = 32765;

bool AccountStillRunning(const AccountSession& session) {
  return IsAccountRunning(FindSessionByName(session.connection.account_key)) != 0;
}

}  // namespace

int32_t LastOpenMissionOfTown(AccountSession& session) {
  // Without an answer the list must not offer the missions of another town.
  session.activity.sections.clear();
  Mission_get_sections(session, TownIdByKey(session.player.town_key));
  int32_t last_open = 0;
  for (const SectionEntry& entry : session.activity.sections)
    if (entry.status == 1) last_open = entry.mission_id;
  return last_open;
}

void RunMissionPractice(AccountSession& session) {
  // Quests, hero missions and this pass share the fight and the section list.
  FeatureGuard guard(session, "mission");
  if (!guard) return;
  SessionRef ref(session);
  if (ref.Gone()) return;
  const AccountSettings settings = session.settings;
  if (!settings.auto_main_mission) return;
  const int32_t reserve = std::max(0, settings.main_mission_energy_reserve);
  if (session.player.power <= reserve || session.countdowns[CountdownSlot::battle] > 0) return;
  if (!StartTimeGateOpen(session, settings.main_mission_timed, settings.main_mission_start_time))
    return;
  const int64_t fights = (int64_t{session.player.power} - reserve) / kPowerPerFight;

  int32_t mission = settings.main_mission_id;
  if (settings.main_mission_use_highest) {
    mission = LastOpenMissionOfTown(session);
    if (ref.Gone()) return;
  }
  if (mission <= 0) return;

  if (settings.main_mission_mode == kSingleFightMode) {
    for (int64_t i = 0; i < fights; ++i) {
      FightMission(session, mission);
      if (ref.Gone() || !ref.Wait(0)) return;
      // The user may have paused, stopped or removed the account during the fight.
      if (!AccountStillRunning(session)) return;
      if (session.player.power < kPowerPerFight) return;
    }
    return;
  }

  // Only a get_state answer tells how many boxes wait; claiming one asks again.
  MissionBox_get_state(session);
  if (ref.Gone()) return;
  if (session.counters.mission_box_awards > 0) {
    MissionBox_get_award(session);
    if (ref.Gone()) return;
  }
  const int64_t power = std::min(fights * kPowerPerFight, kMaxSweepPower);
  MissionPractice_start_practice(session, mission, static_cast<int32_t>(power),
                                 settings.main_mission_sell_drops ? 1 : 0);
}
