#include "replies/events/world_boss_replies.h"

#include <optional>
#include <string>

#include "automation/world_boss.h"
#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/format_seconds.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "platform/fiber.h"
#include "platform/gbk_text.h"
#include "replies/reply_reader.h"
#include "requests/world_boss_requests.h"

namespace {

// The program counts a boss as running this long from its start.
constexpr int64_t kBossRunSeconds = 1800;
// The life the list assumes for a boss it chooses, until the boss data tells the real one.
constexpr int32_t kListedBossLife = 10000;
// After an announced boss's pass, the execute timer looks again this much later.
constexpr int32_t kAnnouncedBossRecheckSeconds = 170;
constexpr int32_t kFightPauseSeconds = 5;
constexpr int32_t kBossClosed = 2;
// A state the boss data reports for a boss not to be worked on now; looked at again later.
constexpr int32_t kBossStateLater = 3;
constexpr int32_t kLaterStateRecheckSeconds = 600;

int32_t& BossCountdown(AccountSession& session) {
  return session.countdowns[CountdownSlot::world_boss];
}

const char* AwardLabel(int32_t kind) {
  switch (kind) {
    case 0: return "铜币+";
    case 1: return "经验+";
    case 2: return "声望+";
    case 10: return "BOSS血量-";
    default: return nullptr;
  }
}

// Only a listed account in "正常运行" is played; a stopped, paused or hosted one is not.
bool IsRunningAccount(const AccountSession& session) {
  const int32_t n = IndexOfSession(session);
  return n != 0 && IsAccountRunning(n) != 0;
}

// The open push's work after its state is stored: it waits for the list, so it runs in a fiber.
void RunOpenedBoss(const SessionRef& ref, int32_t kind, int32_t state) {
  AccountSession& session = *ref;
  WorldBossState& boss = session.activity.world_boss;
  const std::string name = GetWorldBossName(kind);
  if (state != 0) {
    LogAccountLine(session, 1, "BOSS[" + name + "]挑战开始");
    boss.revives_used = 0;
    WorldBoss_get_world_boss_list(session);
    if (ref.Gone()) return;
    BossCountdown(session) = 0;
    if (IsRunningAccount(session)) RunWorldBoss(session);
    return;
  }
  LogAccountLine(session, 1, "BOSS[" + name + "]挑战即将开始");
  WorldBoss_get_world_boss_list(session);
  if (ref.Gone()) return;
  BossCountdown(session) = 0;
  if (IsRunningAccount(session)) {
    RunWorldBoss(session);
    if (ref.Gone()) return;
  }
  BossCountdown(session) = kAnnouncedBossRecheckSeconds;
  boss.revives_used = 0;
}

}  // namespace

void DispatchWorldBossReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "clear_death_cd") return OnWorldBoss_clear_death_cd(session, reply);
  if (action == "close_world_boss") return OnWorldBoss_close_world_boss(session, reply);
  if (action == "fight_world_boss") return OnWorldBoss_fight_world_boss(session, reply);
  if (action == "defeat_world_boss") return OnWorldBoss_defeat_world_boss(session, reply);
  if (action == "get_defeat_record_list") return;
  if (action == "get_world_boss_data") return OnWorldBoss_get_world_boss_data(session, reply);
  if (action == "get_world_boss_list") return OnWorldBoss_get_world_boss_list(session, reply);
  if (action == "hurt_world_boss") return OnWorldBoss_hurt_world_boss(session, reply);
  if (action == "open_world_boss") return OnWorldBoss_open_world_boss(session, reply);
  if (action == "player_death_cd") return OnWorldBoss_player_death_cd(session, reply);
  if (action == "player_world_boss_buff")
    return OnWorldBoss_player_world_boss_buff(session, reply);
  if (action == "reset_death_cd") return OnWorldBoss_reset_death_cd(session, reply);
  if (action == "strengthen_combat") return OnWorldBoss_strengthen_combat(session, reply);
  if (action == "update_world_boss_position") return;
}

void OnWorldBoss_get_world_boss_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  WorldBossState& boss = session.activity.world_boss;
  boss.next_start = 0;
  boss.next_end = 0;
  // The entries give times of the game's day, which is the server's day in UTC+8 whatever the
  // zone of this computer.
  const int64_t now = SessionNowSeconds(session);
  const int64_t midnight = GameDayStart(GameTimeAt(now).day);
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  const size_t count = entries->Size();
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry) return;
    std::optional<int32_t> start_second = entry->Int(5);
    if (!start_second) return;
    const int64_t start = midnight + *start_second;
    const int64_t end = start + kBossRunSeconds;
    if (now >= end) continue;
    if (boss.next_start != 0 && start >= boss.next_start) continue;
    std::optional<int32_t> kind = entry->Int(0);
    std::optional<int32_t> info = entry->Int(1);
    std::optional<int32_t> state = entry->Int(3);
    if (!kind || !info || !state) return;
    boss.boss_id = *kind;
    boss.values[0] = *info;
    boss.state = *state;
    boss.next_start = start;
    boss.next_end = end;
    boss.hp = kListedBossLife;
  }
  if (boss.next_start != 0 && boss.next_start != boss.revives_start) {
    boss.revives_used = 0;
    boss.revives_start = boss.next_start;
  }
  if (now < boss.next_start)
    BossCountdown(session) = static_cast<int32_t>(boss.next_start - now);
  else if (boss.next_start == 0)
    BossCountdown(session) = -1;
}

void OnWorldBoss_get_world_boss_data(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 10) return;
  WorldBossState& boss = session.activity.world_boss;
  if (!(r.Read(0, boss.boss_id) && r.Read(2, boss.state) && r.Read(3, boss.values[0]) &&
        r.Read(4, boss.values[1]) && r.Read(5, boss.values[2]) && r.Read(8, boss.hp) &&
        r.Read(9, boss.hp_max)))
    return;
  if (boss.state == kBossStateLater) BossCountdown(session) = kLaterStateRecheckSeconds;
}

void OnWorldBoss_fight_world_boss(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 5) return;
  const json_object* code = r.Number(1);
  if (!code) return;
  WorldBossState& boss = session.activity.world_boss;
  if (ResultCodeEquals(code, "WorldBoss.ACTION_SUCCESS")) {
    BossCountdown(session) = kFightPauseSeconds;
    LogAccountLine(session, 1, "BOSS战斗成功;");
    // The war report's three-element entries share this array with the awards.
    std::optional<ReplyReader> awards = r.Group(3);
    if (!awards) return;
    std::string line;
    const size_t count = awards->Size();
    for (size_t k = 0; k < count; ++k) {
      std::optional<ReplyReader> award = awards->Group(k);
      if (!award || award->Size() != 2) continue;
      std::optional<int32_t> kind = award->Int(0);
      std::optional<int32_t> amount = award->Int(1);
      if (!kind || !amount) continue;
      if (const char* label = AwardLabel(*kind))
        line += label + std::to_string(*amount) + ";";
    }
    LogAccountLine(session, 1, line);
  } else if (ResultCodeEquals(code, "WorldBoss.ACTION_FAILED")) {
    LogAccountLine(session, 1, "战斗失败，可能未复活");
    BossCountdown(session) = kFightPauseSeconds;
  } else if (ResultCodeEquals(code, "WorldBoss.NOT_BEGIN")) {
    LogAccountLine(session, 1, "BOSS还未开始");
    BossCountdown(session) = kFightPauseSeconds;
  } else if (ResultCodeEquals(code, "WorldBoss.MISSION_OVER")) {
    // Over as the close push would say: no more fights on it.
    boss.state = kBossClosed;
  } else if (ResultCodeEquals(code, "WorldBoss.WORLD_BOSS_DEAD")) {
    LogAccountLine(session, 1, "BOSS已经结束");
    boss.state = kBossClosed;
  } else if (ResultCodeEquals(code, "WorldBoss.DEATH_STATUS")) {
    LogAccountLine(session, 1, "BOSS冷却时间未结束");
    BossCountdown(session) = kFightPauseSeconds;
  } else {
    LogAccountLine(session, 1, "战斗异常" + std::to_string(JsonToInt32(code)));
  }
}

void OnWorldBoss_clear_death_cd(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "WorldBoss.ACTION_SUCCESS")) {
    LogAccountLine(session, 1, "复活成功");
    BossCountdown(session) = 0;
    ++session.activity.world_boss.revives_used;
  } else if (ResultCodeEquals(code, "WorldBoss.NOT_ENOUGH_INGOT")) {
    LogAccountLine(session, 1, "复活失败，元宝不足");
  } else {
    LogAccountLine(session, 1, "复活操作失败");
  }
}

void OnWorldBoss_strengthen_combat(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  const json_object* code = r.Number(2);
  if (!code) return;
  // The pass reads it to stop inspiring when the server refuses for want of means.
  session.activity.world_boss.inspire_result = JsonToInt32(code);
  if (ResultCodeEquals(code, "WorldBoss.ACTION_SUCCESS"))
    LogAccountLine(session, 1, "鼓舞成功");
  else if (ResultCodeEquals(code, "WorldBoss.ACTION_FAILED"))
    LogAccountLine(session, 1, "鼓舞失败");
  else if (ResultCodeEquals(code, "WorldBoss.NOT_ENOUGH_INGOT"))
    LogAccountLine(session, 1, "元宝不足,鼓舞失败");
  else if (ResultCodeEquals(code, "WorldBoss.NOT_ENOUGH_SKILL"))
    LogAccountLine(session, 1, "阅历不足,鼓舞失败");
  else if (ResultCodeEquals(code, "WorldBoss.COMBAT_LIMIT"))
    LogAccountLine(session, 1, "达到上限,鼓舞失败");
  else
    LogAccountLine(session, 1, "鼓舞失败" + std::to_string(JsonToInt32(code)));
}

void OnWorldBoss_open_world_boss(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  std::optional<int32_t> kind = r.Int(0);
  if (!kind) return;
  WorldBossState& boss = session.activity.world_boss;
  boss.boss_id = *kind;
  std::optional<int32_t> state = r.Int(2);
  if (!state) return;
  boss.state = *state;
  StartFiber([ref = SessionRef(session), kind = *kind, state = *state] {
    if (!ref.Gone()) RunOpenedBoss(ref, kind, state);
  });
}

void OnWorldBoss_close_world_boss(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  LogAccountLine(session, 1, "BOSS挑战结束");
  session.activity.world_boss.state = kBossClosed;
}

void OnWorldBoss_defeat_world_boss(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 7) return;
  WorldBossState& boss = session.activity.world_boss;
  if (!r.Read(0, boss.boss_id) || !r.Read(5, boss.hp_max)) return;
  std::optional<std::string> defeated = r.Text(1);
  std::optional<std::string> winner = r.Text(4);
  if (!defeated || !winner) return;
  LogAccountLine(session, 1, *winner + "击杀了" + *defeated);
}

void OnWorldBoss_hurt_world_boss(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  WorldBossState& boss = session.activity.world_boss;
  if (!r.Read(0, boss.boss_id)) return;
  std::optional<int32_t> life = r.Int(1);
  if (life && *life != 1) boss.hp = *life;
}

void OnWorldBoss_player_death_cd(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  // Without an own id every player's cool-down would read as ours.
  const int32_t own_id = TextToInt32(session.connection.player_id);
  if (own_id == 0) return;
  std::optional<int32_t> player_id = r.Int(1);
  if (!player_id || *player_id != own_id) return;
  r.Read(2, BossCountdown(session));
}

void OnWorldBoss_player_world_boss_buff(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  r.Read(1, session.activity.world_boss.inspire_level);
}

void OnWorldBoss_reset_death_cd(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  r.Read(0, BossCountdown(session));
}

std::string GetWorldBossName(int32_t kind) {
  switch (kind) {
    case 1: return "擎天木";
    case 2: return "赤炎兽";
    case 3: return "刀疤兔";
    default: return "--";
  }
}

WorldBossStatusView WorldBossStatusOf(const AccountSession& session) {
  const WorldBossState& boss = session.activity.world_boss;
  WorldBossStatusView view;
  view.time_text = FormatSeconds(session.countdowns[CountdownSlot::world_boss]);
  view.value = boss.hp;
  view.maximum = boss.hp_max;
  view.caption = std::to_string(boss.hp) + "/" + std::to_string(boss.hp_max);
  return view;
}
