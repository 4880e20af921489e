#include "automation/world_boss.h"

#include <cstdint>
#include <string_view>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "requests/town_requests.h"
#include "requests/world_boss_requests.h"

namespace {

constexpr int32_t kBossAnnounced = 0;
constexpr int32_t kBossRunning = 1;
// The boss kinds 1..3 live in the towns 10..12.
constexpr int32_t kFirstBossTown = 10;
constexpr int32_t kRebornVipLevel = 3;
constexpr int32_t kRebornsPerPass = 5;
constexpr int32_t kInspireTriesPerPass = 20;
constexpr int32_t kInspireBySkill = 0;
constexpr int32_t kInspireByIngots = 1;
constexpr int32_t kMinSkillPointsToInspire = 50;
constexpr int32_t kMinIngotsToInspire = 10;
// Set before a fight: holds off the execute timer while the fight's reply is outstanding.
constexpr int32_t kFightHoldSeconds = 3;
// An announced boss is looked at again this soon, not on every tick.
constexpr int32_t kAnnouncedRecheckSeconds = 5;
// A list that did not come (or told nothing new) is asked for again this much later.
constexpr int32_t kListRetrySeconds = 60;
// Life thresholds of the settings are in units of this much boss life.
constexpr int64_t kLifeUnit = 10000;

bool IsCode(int32_t value, std::string_view code_name) {
  const ResultCode code = LookupResultCode(code_name);
  return code.found && code.value == value;
}

// The server will refuse every further inspire of this pass as well.
bool InspireRefused(int32_t code) {
  return IsCode(code, "WorldBoss.NOT_ENOUGH_INGOT") ||
         IsCode(code, "WorldBoss.NOT_ENOUGH_SKILL") || IsCode(code, "WorldBoss.COMBAT_LIMIT");
}

bool AnyKindEnabled(const AccountSettings& settings) {
  for (int32_t on : settings.world_boss_enabled)
    if (on) return true;
  return false;
}

// Inspires with one currency while the level is below the setting and the player can pay.
// false when the session is gone.
template <typename CanPay>
bool Inspire(const SessionRef& ref, size_t kind_index, int32_t currency, CanPay can_pay) {
  AccountSession& session = *ref;
  WorldBossState& boss = session.activity.world_boss;
  for (int32_t tries = 0; tries < kInspireTriesPerPass; ++tries) {
    if (boss.inspire_level >= session.settings.world_boss_buff_level[kind_index]) break;
    if (!can_pay(session.player)) break;
    boss.inspire_result = kNoInspireReply;
    const int32_t sent = WorldBoss_strengthen_combat(session, currency);
    if (ref.Gone()) return false;
    if (!sent || InspireRefused(boss.inspire_result)) break;
  }
  return true;
}

}  // namespace

void RunWorldBoss(AccountSession& session) {
  FeatureGuard guard(session, "world_boss");
  if (!guard) return;
  SessionRef ref(session);
  if (ref.Gone()) return;
  WorldBossState& boss = session.activity.world_boss;
  int32_t& countdown = session.countdowns[CountdownSlot::world_boss];
  const AccountSettings& settings = session.settings;

  if (!AnyKindEnabled(settings)) return;
  if (boss.state != kBossAnnounced && boss.state != kBossRunning) return;
  if (countdown != 0) return;

  if (boss.boss_id < 1 || boss.boss_id > 3) {
    LogAccountLine(session, 1, "Boss信息异常");
    WorldBoss_get_world_boss_list(session);
    if (ref.Gone()) return;
    if ((boss.boss_id < 1 || boss.boss_id > 3) && countdown == 0) countdown = kListRetrySeconds;
    return;
  }
  // A boss the list chose whose time is over, with no close push seen: ask for the next one
  // instead of fighting a boss that is gone.
  if (boss.next_end != 0 && SessionNowSeconds(session) >= boss.next_end) {
    WorldBoss_get_world_boss_list(session);
    if (ref.Gone()) return;
    if (countdown == 0 && boss.next_end != 0 && SessionNowSeconds(session) >= boss.next_end)
      countdown = kListRetrySeconds;
    return;
  }
  // The pass works on this boss; replies during its waits may write another kind.
  const int32_t kind = boss.boss_id;
  const size_t k = static_cast<size_t>(kind - 1);
  if (!settings.world_boss_enabled[k]) return;

  Town_enter_town(session, kFirstBossTown + kind - 1);
  if (ref.Gone()) return;
  WorldBoss_get_world_boss_data(session);
  if (ref.Gone()) return;
  if (session.player.vip_level >= kRebornVipLevel) boss.reborns_left = kRebornsPerPass;
  WorldBoss_get_world_boss_data(session);
  if (ref.Gone()) return;

  if (settings.world_boss_buff_experience[k] &&
      !Inspire(ref, k, kInspireBySkill,
               [](const PlayerInfo& p) { return p.skill_points > kMinSkillPointsToInspire; }))
    return;
  if (settings.world_boss_buff_ingots[k] &&
      !Inspire(ref, k, kInspireByIngots,
               [](const PlayerInfo& p) { return p.ingot > kMinIngotsToInspire; }))
    return;

  if (countdown != 0 || boss.state != kBossRunning) {
    if (countdown == 0) countdown = kAnnouncedRecheckSeconds;
    return;
  }
  countdown = kFightHoldSeconds;
  WorldBoss_fight_world_boss(session, kind);
  if (ref.Gone()) return;

  const int32_t clear_limit = settings.world_boss_cd_clear_count[k];
  if (countdown > kFightHoldSeconds && boss.hp >= 2 &&
      boss.hp < settings.world_boss_cd_clear_hp[k] * kLifeUnit &&
      (clear_limit == -1 || boss.revives_used < clear_limit)) {
    WorldBoss_clear_death_cd(session);
    if (ref.Gone()) return;
  }

  if (session.player.vip_level >= kRebornVipLevel && countdown > kFightHoldSeconds &&
      boss.reborns_left > 0 && boss.hp >= 2 &&
      boss.hp < settings.world_boss_reborn_hp[k] * kLifeUnit &&
      settings.world_boss_reborn_interval[k] >= 1) {
    for (int32_t reborns = 0; reborns < kRebornsPerPass && boss.reborns_left > 0; ++reborns) {
      if (boss.state != kBossRunning) break;
      if (!WorldBoss_super_reborn(session)) break;
      if (ref.Gone()) return;
      --boss.reborns_left;
      if (boss.state != kBossRunning) break;
      if (!WorldBoss_fight_world_boss(session, kind)) break;
      if (ref.Gone()) return;
      if (!ref.Wait(settings.world_boss_reborn_interval[k])) return;
    }
  }
}
