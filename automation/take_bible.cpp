/*
 * Runs one escort pass once the arrival countdown is zero, escorts remain and the start-time gate
 * is open. It fetches the escort info and refreshes the envoy while it is below the wanted level
 * and the ingots cover the refresh cost. It then starts, opens and closes the escort.
 */
#include "automation/take_bible.h"

#include "automation/start_time_gate.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/take_bible_requests.h"

namespace {

constexpr int kMostRefreshes = 10;

}  // namespace

void RunTakeBible(AccountSession& session) {
  const AccountSettings& settings = session.settings;
  if (!settings.auto_take_bible || session.countdowns[CountdownSlot::escort_arrival] != 0 ||
      session.counters.escorts_left <= 0)
    return;
  if (!StartTimeGateOpen(session, settings.take_bible_timed, settings.take_bible_start_time))
    return;
  FeatureGuard guard(session, "take_bible");
  if (!guard) return;
  SessionRef ref(session);

  TakeBible_get_take_bible_info(session);
  if (ref.Gone()) return;
  if (session.settings.take_bible_envoy > 0) {
    // The envoy level and refresh cost are read from the session again after each refresh. The cap
    // of 10 still ends the loop if neither changes.
    for (int i = 0; i < kMostRefreshes; ++i) {
      if (session.activity.envoy_level >= session.settings.take_bible_envoy ||
          session.player.ingot < session.activity.envoy_refresh_cost)
        break;
      TakeBible_refresh(session);
      if (ref.Gone()) return;
    }
  }
  TakeBible_start_take_bible(session);
  if (ref.Gone()) return;
  TakeBible_open_take_bible(session);
  if (ref.Gone()) return;
  TakeBible_close_take_bible(session);
}
