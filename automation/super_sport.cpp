/*
 * Runs one arena pass once the switch, the arena countdown, the start-time gate, the remaining
 * challenges and the feature guard all allow it. It opens the arena and then challenges one
 * opponent from the list the open reply left in the session.
 */
#include "automation/super_sport.h"

#include <string>

#include "automation/start_time_gate.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/super_sport_requests.h"

void RunSuperSport(AccountSession& session) {
  const AccountSettings& settings = session.settings;
  if (!settings.auto_arena || session.countdowns[CountdownSlot::arena] != 0) return;
  if (!StartTimeGateOpen(session, settings.arena_timed, settings.arena_start_time)) return;
  if (session.counters.arena_challenges_left <= 0) return;
  FeatureGuard guard(session, "super_sport");
  if (!guard) return;
  SessionRef ref(session);

  SuperSport_open_super_sport(session);
  if (ref.Gone() || session.counters.arena_challenges_left <= 0) return;

  const std::vector<ArenaOpponent>& opponents = session.arena_opponents;
  // Opponents at or above the player's level plus the margin are skipped; the int64 sum cannot
  // overflow.
  const int64_t below = int64_t{session.player.level} + session.settings.arena_level_margin;
  // Scans from the end of the list, challenges the first opponent with at most one report, and
  // returns at once.
  for (int64_t i = static_cast<int64_t>(opponents.size()) - 1; i >= 0; --i) {
    const ArenaOpponent& o = opponents[static_cast<size_t>(i)];
    if (o.level >= below || o.reports > 1) continue;
    const int32_t id = o.opponent_id;
    LogAccountLine(session, 1, "与[" + o.name + "]竞技");
    SuperSport_start_challenge(session, id);
    return;
  }
}
