/*
 * Burns faction incense when it is enabled and burns remain, with the kind limited by VIP level.
 * For example, configured kind 3 gives 3 at VIP 2 and 1 at VIP 1, while kind 2 gives 2 at VIP 1
 * and 1 at VIP 0.
 */
#include "automation/faction_incense.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "requests/faction_requests.h"

int32_t IncenseKind(int32_t configured, int32_t vip_level) {
  if (vip_level >= 2) return configured;
  if (vip_level >= 1 && configured == 2) return 2;
  return 1;
}

void RunFactionIncense(AccountSession& session) {
  FeatureGuard guard(session, "faction_incense");
  if (!guard) return;
  const AccountSettings& s = session.settings;
  if (!s.auto_faction_incense || session.counters.faction_incense_left <= 0) return;
  Faction_incense(session, IncenseKind(s.faction_incense_type, session.player.vip_level));
}
