/*
 * Throws the roll cake for accounts of level 69 or above. State and count are refreshed first,
 * then up to 50 turns run. Each turn throws, may rethrow toward the target face while rerolls
 * remain, and then claims the award.
 */
#include "automation/roll_cake.h"

#include <algorithm>

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/roll_cake_requests.h"

namespace {

constexpr int32_t kRollCakeLevel = 69;
// However many rolls the count claims, one pass throws no more.
constexpr int32_t kMaxRollsPerPass = 50;
constexpr int32_t kNoThrow = -1;

}  // namespace

void RunRollCake(AccountSession& session) {
  FeatureGuard guard(session, "roll_cake");
  if (!guard) return;
  if (session.player.level < kRollCakeLevel || !session.settings.auto_roll_cake ||
      session.counters.roll_cake_rolls_left <= 0)
    return;
  SessionRef ref(session);
  RollCake_get_state(session);
  if (ref.Gone()) return;
  RollCake_get_count(session);
  if (ref.Gone() || session.counters.roll_cake_rolls_left <= 0) return;

  // For example, 80 rolls left gives 50 turns this pass; 3 rolls left gives 3.
  const int32_t rolls = std::min(session.counters.roll_cake_rolls_left, kMaxRollsPerPass);
  for (int32_t i = 0; i < rolls; ++i) {
    // Reset to -1 before each throw, so a reply that sets no result is recognisable.
    session.activity.roll_cake_result = kNoThrow;
    if (!RollCake_roll(session) || ref.Gone()) return;
    const int32_t target = session.settings.roll_cake_target_face;
    if (target > 0) {
      // The count as it stood when this turn began bounds the extra throws, whatever later
      // count replies claim.
      int32_t extra = session.counters.roll_cake_rerolls_left;
      // With a target face of 6 and 3 rerolls left at the start of the turn, at most 3 rethrows
      // follow, ending early once a result reaches 6 or a count reply drops rerolls to 0.
      while (extra > 0 && session.activity.roll_cake_result < target &&
             session.counters.roll_cake_rerolls_left > 0) {
        --extra;
        session.activity.roll_cake_result = kNoThrow;
        if (!RollCake_roll(session) || ref.Gone()) return;
        // A rethrow that reported no face ends the rethrows, but the turn's award is still
        // claimed.
        if (session.activity.roll_cake_result == kNoThrow) break;
        RollCake_get_count(session);
        if (ref.Gone()) return;
      }
    }
    if (!RollCake_get_award(session) || ref.Gone()) return;
  }
}
