/*
 * Runs one zodiac challenge for players of level 90 and up, within the peach_max_defeats limit,
 * once the zodiac info and the war cool-down allow it.
 */
#include "automation/zodiac.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/player_requests.h"
#include "requests/zodiac_requests.h"

namespace {

constexpr int32_t kZodiacWar = 20;
constexpr int32_t kZodiacLevel = 90;

}  // namespace

void RunZodiac(AccountSession& session) {
  FeatureGuard guard(session, "zodiac");
  if (!guard) return;
  const AccountSettings& s = session.settings;
  if (session.player.level < kZodiacLevel || !s.auto_zodiac ||
      session.counters.zodiac_defeats >= s.peach_max_defeats ||
      session.countdowns[CountdownSlot::zodiac_war] != 0)
    return;
  SessionRef ref(session);
  Zodiac_zodiac_info(session);
  // Stops when the player's level has reached the zodiac level that the info reply stored.
  if (ref.Gone() || session.player.level >= session.activity.zodiac_level) return;
  Player_get_player_war_cd_time(session, kZodiacWar);
  if (ref.Gone()) return;
  // The cool-down reply may have set a countdown, which blocks the challenge.
  if (session.countdowns[CountdownSlot::zodiac_war] != 0) return;
  Zodiac_challenge(session);
}
