/*
 * Works through the hero missions when enabled, not yet done this day, with power of at least 5
 * and the start-time gate open. For each listed town from the configured first one, it fetches the
 * mission list and fights each entry whose first flag is 1, followed by the auto-sell pass and a
 * 500 ms pause. The done flag, which the daily reset clears, is set only after every town has been
 * walked. An empty list, an entry whose third flag is not 1, power below 5, a failed wait or a
 * gone session ends the pass with the flag still 0, so the next pass tries again.
 */
#include "automation/hero_missions.h"

#include <string>
#include <vector>

#include "automation/auto_sell.h"
#include "automation/mission_fight.h"
#include "automation/start_time_gate.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/hero_mission_requests.h"

namespace {

constexpr int32_t kMinimumPower = 5;
constexpr int kPauseAfterMissionMs = 500;

}  // namespace

void RunHeroMissions(AccountSession& session) {
  FeatureGuard guard(session, "mission");
  if (!guard) return;
  SessionRef ref(session);
  if (ref.Gone()) return;
  const AccountSettings& settings = session.settings;
  if (!settings.auto_hero_missions || session.flags.hero_missions_done != 0 ||
      session.player.power < kMinimumPower)
    return;
  if (!StartTimeGateOpen(session, settings.hero_mission_timed, settings.hero_mission_start_time))
    return;

  std::vector<int32_t> towns;
  ListMissionTowns(towns, true);
  for (const int32_t town : towns) {
    if (town < settings.hero_mission_first_town) continue;
    // A request without a reply must leave no list of an earlier town to fight again.
    session.activity.hero_missions.clear();
    HeroMission_get_hero_mission_list(session, town);
    if (ref.Gone()) return;
    const size_t count = session.activity.hero_missions.size();
    if (count == 0) return;
    for (size_t i = 0; i < count; ++i) {
      // Replies during the waits may rebuild the list: read the entry afresh each time.
      if (i >= session.activity.hero_missions.size()) return;
      const HeroMissionEntry entry = session.activity.hero_missions[i];
      if (entry.third_flag != 1) return;
      if (entry.first_flag == 1) {
        FightMission(session, entry.mission_id);
        if (ref.Gone()) return;
        RunAutoSell(session);
        if (ref.Gone() || !ref.Wait(kPauseAfterMissionMs)) return;
      }
      if (session.player.power < kMinimumPower) return;
    }
  }
  session.flags.hero_missions_done = 1;
}
