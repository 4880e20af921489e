/*
 * Picks peaches when enabled, with defeats below the setting and the peach-war cool-down at 0. It
 * refreshes peach and player info, checks the reserve again, asks for the cool-down of war 17, and
 * picks only if the cool-down still reads 0 afterwards.
 */
#include "automation/get_peach.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/get_peach_requests.h"
#include "requests/player_requests.h"

namespace {

constexpr int32_t kPeachWar = 17;

// Strictly above the reserve: with 5 left and a reserve of 5, nothing is picked.
bool PeachesToPick(const AccountSession& session) {
  return session.counters.peaches_left > session.settings.peach_reserve;
}

}  // namespace

void RunGetPeach(AccountSession& session) {
  FeatureGuard guard(session, "get_peach");
  if (!guard) return;
  const AccountSettings& s = session.settings;
  if (!s.auto_get_peach || !PeachesToPick(session) ||
      session.counters.peach_defeats >= s.peach_max_defeats ||
      session.countdowns[CountdownSlot::peach_war] != 0)
    return;
  SessionRef ref(session);
  GetPeach_peach_info(session);
  if (ref.Gone()) return;
  GetPeach_player_info(session);
  if (ref.Gone() || !PeachesToPick(session)) return;
  Player_get_player_war_cd_time(session, kPeachWar);
  if (ref.Gone()) return;
  // The reply went to the slot of the query it answers, whatever other routine asked meanwhile.
  if (session.countdowns[CountdownSlot::peach_war] != 0) return;
  GetPeach_get_peach(session);
}
