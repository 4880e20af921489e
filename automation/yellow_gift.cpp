/*
 * Claims the yellow-diamond daily award when the switch is on and the gift is flagged available.
 * It asks for the gift info first and claims only if the flag is still set after that reply.
 */
#include "automation/yellow_gift.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/yellow_gift_requests.h"

void RunYellowGift(AccountSession& session) {
  FeatureGuard guard(session, "yellow_gift");
  if (!guard) return;
  if (!session.settings.auto_yellow_diamond_gift || !session.flags.yellow_gift_available) return;
  SessionRef ref(session);
  YellowGift_yellow_gift_info(session);
  if (ref.Gone() || !session.flags.yellow_gift_available) return;
  YellowGift_get_yellow_day_award(session);
}
