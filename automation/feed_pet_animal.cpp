#include "automation/feed_pet_animal.h"

#include <algorithm>

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/pet_animal_requests.h"

namespace {

// Below this the coins are kept for other things.
constexpr int64_t kCoinsKept = 10000;
// A reply that never lowers the count, or no reply at all, must not hold the cycle.
constexpr int32_t kMaxFeedsPerPass = 50;

}  // namespace

void RunFeedPetAnimal(AccountSession& session) {
  FeatureGuard guard(session, "feed_pet_animal");
  if (!guard) return;
  if (!session.settings.auto_feed_pet) return;
  SessionRef ref(session);
  const int32_t feeds = std::min(session.counters.pet_feeds_left, kMaxFeedsPerPass);
  for (int32_t i = 0; i < feeds; ++i) {
    if (session.player.coins <= kCoinsKept || session.counters.pet_feeds_left <= 0) return;
    if (!PetAnimal_feed_pet_animal(session, 0)) return;
    if (ref.Gone()) return;
  }
}
