#include "automation/rob_take_bible.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/take_bible_requests.h"

namespace {

bool IsTarget(const EscortEntry& escort, const AccountSettings& settings) {
  return escort.times_robbed < escort.rob_limit && escort.level > 0 &&
         settings.rob_bible_min_level <= escort.level &&
         escort.level <= settings.rob_bible_max_level &&
         (settings.rob_bible_envoy == -1 || settings.rob_bible_envoy == escort.envoy);
}

}  // namespace

void RunRobTakeBible(AccountSession& session) {
  if (!session.settings.auto_rob_bible || session.countdowns[CountdownSlot::rob_cooldown] != 0 ||
      session.counters.intercepts_left <= 0)
    return;
  FeatureGuard guard(session, kRobTakeBibleFeature);
  if (!guard) return;
  SessionRef ref(session);

  TakeBible_close_take_bible(session);
  if (ref.Gone()) return;
  TakeBible_open_take_bible(session);
  if (ref.Gone()) return;

  // The list can be rebuilt or emptied during any wait below (an open reply, a reconnect): each
  // step reads its escort afresh by position and stops once the position is past the end.
  const std::vector<EscortEntry>& escorts = session.activity.escorts;
  for (size_t i = 0; i < escorts.size(); ++i) {
    if (escorts[i].level == 0) {
      const int32_t player_id = escorts[i].player_id;
      TakeBible_get_player_take_bible(session, player_id);
      if (ref.Gone()) return;
      if (i >= escorts.size()) break;
    }
    if (!IsTarget(escorts[i], session.settings)) continue;
    const int32_t target = escorts[i].player_id;
    TakeBible_rob(session, target);
    if (ref.Gone()) return;
    TakeBible_get_rob_take_bible_cd_time(session);
    if (ref.Gone()) return;
    break;
  }
  if (session.counters.intercepts_left <= 0 || session.countdowns[CountdownSlot::rob_cooldown] > 0)
    TakeBible_close_take_bible(session);
}
