/*
 * Runs treasure-hunt rounds for players of level 36 and up. It enters the hunt's level and
 * switches the challenge mode to batch or single as the all-in setting asks. It then challenges
 * round by round, entering the level again whenever a round leaves it closed while tries remain.
 */
#include "automation/treasure_hunt.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "requests/treasure_hunt_requests.h"

namespace {

constexpr int32_t kLowestLevel = 36;

// false when the session went meanwhile.
bool SetWantedMode(AccountSession& session, const SessionRef& ref) {
  // Both mode values come from the protocol's result-code table. A current mode that matches
  // neither is left as it is.
  const int32_t single = ResultCodeValue("TreasureHunt.CM_SINGLE");
  const int32_t batch = ResultCodeValue("TreasureHunt.CM_BATCH");
  const int32_t mode = session.activity.treasure_hunt.challenge_mode;
  if (session.settings.treasure_hunt_all_in && mode == single) {
    TreasureHunt_set_challenge_mode(session, batch);
  } else if (!session.settings.treasure_hunt_all_in && mode == batch) {
    TreasureHunt_set_challenge_mode(session, single);
  }
  return !ref.Gone();
}

bool EnterLevel(AccountSession& session, const SessionRef& ref) {
  TreasureHunt_open_panel(session);
  if (ref.Gone()) return false;
  TreasureHunt_enter_level(session, session.activity.treasure_hunt.level_id);
  return !ref.Gone();
}

}  // namespace

void RunTreasureHunt(AccountSession& session) {
  const TreasureHuntState& hunt = session.activity.treasure_hunt;
  if (session.player.level < kLowestLevel || !session.settings.auto_treasure_hunt ||
      hunt.tries_left <= 0)
    return;
  FeatureGuard guard(session, "treasure_hunt");
  if (!guard) return;
  SessionRef ref(session);

  if (!EnterLevel(session, ref)) return;
  // hunt is a reference, so this reads the tries that the panel and enter replies left.
  if (hunt.tries_left <= 0) return;
  if (!SetWantedMode(session, ref)) return;
  // A server that refuses every round (a full bag) or never answers keeps reporting tries: the
  // pass sends no more rounds than the tries it began with.
  for (int32_t rounds = hunt.tries_left; rounds > 0 && hunt.tries_left > 0; --rounds) {
    const int32_t fist = session.settings.treasure_hunt_fist;
    // A fist setting of 1 to 3 maps to gesture 10 to 12, and 0 keeps the hunt's current gesture.
    // Any result outside 10..12 falls back to 11; for example, fist 5 gives 14 and then 11.
    int32_t gesture = fist != 0 ? fist + 9 : hunt.gesture;
    if (gesture < 10 || gesture > 12) gesture = 11;
    if (!TreasureHunt_challenge(session, hunt.level_id, gesture)) return;
    if (ref.Gone()) return;
    if (hunt.tries_left > 0 && hunt.level_open <= 0) {
      if (!EnterLevel(session, ref) || !SetWantedMode(session, ref)) return;
    }
  }
}
