/*
 * Claims the QQ space login gift when the setting and the session flag allow it. The can-get reply
 * re-sets the flag, which is checked again, and the claim uses the level that reply leaves.
 */
#include "automation/qzone_login_gift.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/qzone_requests.h"

void RunQzoneLoginGift(AccountSession& session) {
  FeatureGuard guard(session, "qzone_login_gift");
  if (!guard) return;
  if (!session.settings.auto_zone_sign_in || !session.flags.zone_gift_available) return;
  SessionRef ref(session);
  Qzone_get_can_get_login_gift(session);
  if (ref.Gone() || !session.flags.zone_gift_available) return;
  Qzone_get_login_gift(session, session.flags.zone_gift_level);
}
