/*
 * Claims waiting rewards when the feature guard passes and auto-claim is on: first the camp salary
 * if flagged, then, if the session survived that wait, the arena reward for the player's rank.
 */
#include "automation/claim_rewards.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/item_requests.h"
#include "requests/player_requests.h"

void RunClaimRewards(AccountSession& session) {
  FeatureGuard guard(session, "claim_rewards");
  if (!guard) return;
  if (!session.settings.auto_claim_awards) return;
  SessionRef ref(session);
  if (session.flags.salary_available) {
    Player_get_player_camp_salary(session);
    if (ref.Gone()) return;
  }
  if (session.flags.arena_reward_available) Item_player_get_super_gift(session, session.player.rank);
}
