/*
 * Sends one incense request to Mars when the switch is on and incense is left, using the kind
 * IncenseKind picks from the setting and the VIP level.
 */
#include "automation/worship_mars.h"

#include "automation/faction_incense.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "requests/worship_mars_requests.h"

void RunWorshipMars(AccountSession& session) {
  FeatureGuard guard(session, "worship_mars");
  if (!guard) return;
  const AccountSettings& s = session.settings;
  if (!s.auto_worship_mars || session.counters.worship_incense_left <= 0) return;
  WorshipMars_incense(session, IncenseKind(s.worship_mars_incense_type, session.player.vip_level));
}
