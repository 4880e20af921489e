/*
 * Runs one tower pass for players of level 45 and up. It checks the switch, the defeat limit, the
 * war countdown and the start-time gate, reads the tower info, and optionally holds at layer 25.
 * It then asks for the war cool-down, resets a stuck climb when the reset is free, and challenges
 * the current layer.
 */
#include "automation/tower.h"

#include "automation/start_time_gate.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/player_requests.h"
#include "requests/tower_requests.h"

namespace {

constexpr int32_t kLowestLevel = 45;
constexpr int32_t kHoldLayer = 25;
constexpr int32_t kHoldSeconds = 1200;
constexpr int32_t kTowerWarActivity = 19;
constexpr int32_t kDefeatsBeforeReset = 5;

}  // namespace

void RunTower(AccountSession& session) {
  const AccountSettings& settings = session.settings;
  if (session.player.level < kLowestLevel || !settings.auto_tower ||
      session.tower.defeats >= settings.tower_max_defeats ||
      session.countdowns[CountdownSlot::tower_war] != 0)
    return;
  if (!StartTimeGateOpen(session, settings.tower_timed, settings.tower_start_time)) return;
  FeatureGuard guard(session, "tower");
  if (!guard) return;
  SessionRef ref(session);

  const int32_t sell_mode = settings.tower_sell_mode;
  // Sell mode 1 sets only the first flag, mode 2 sets both, and any other value sets neither.
  const int32_t first_flag = sell_mode == 1 || sell_mode == 2 ? 1 : 0;
  const int32_t second_flag = sell_mode == 2 ? 1 : 0;

  Tower_get_tower_info(session);
  if (ref.Gone()) return;
  const TowerState& tower = session.tower;
  if (tower.challenges_left <= 0) return;
  if (tower.layer >= kHoldLayer && session.settings.tower_hold_at_layer_25) {
    // Holding sets a 1200-second countdown, and later passes stop at the countdown check while it
    // is non-zero.
    session.countdowns[CountdownSlot::tower_war] = kHoldSeconds;
    return;
  }
  Player_get_player_war_cd_time(session, kTowerWarActivity);
  if (ref.Gone() || session.countdowns[CountdownSlot::tower_war] != 0) return;
  // Resets only after more than 5 defeats, with resets left and a zero cost. The info is then read
  // again, and since tower refers to session.tower, the challenge below uses the fresh layer.
  if (tower.defeats > kDefeatsBeforeReset && tower.resets_left > 0 && tower.reset_cost == 0) {
    Tower_reset_layer(session);
    if (ref.Gone()) return;
    Tower_stop_auto_challenge(session);
    if (ref.Gone()) return;
    for (int i = 0; i < 2; ++i) {
      Tower_start_auto_challenge(session, first_flag, second_flag);
      if (ref.Gone()) return;
    }
    Tower_get_tower_info(session);
    if (ref.Gone()) return;
  }
  Tower_start_challenge(session, tower.layer, first_flag, second_flag);
}
