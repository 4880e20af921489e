/*
 * Starts practice when the session's practising flag is 0, and otherwise asks for its practice
 * data, when auto practice is set.
 */
#include "automation/practice.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "requests/player_requests.h"

void RunPractice(AccountSession& session) {
  FeatureGuard guard(session, "practice");
  if (!guard) return;
  if (!session.settings.auto_practice) return;
  if (session.flags.practising == 0)
    Player_start_practice(session);
  else
    Player_get_practice_data(session);
}
