#pragma once
// Replies and pushes of Mod_WorldBoss_Base: the day's boss list and its countdown, the boss's
// data and life, inspire, fights, paid revives, and the server's pushes when a boss opens, is
// hurt, kills a player, is defeated or closes. The open push asks for the list and runs a pass
// of the world boss for a running account.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchWorldBossReply(AccountSession& session, std::string_view action, const Json& reply);

void OnWorldBoss_get_world_boss_list(AccountSession& session, const Json& reply);
void OnWorldBoss_get_world_boss_data(AccountSession& session, const Json& reply);
void OnWorldBoss_fight_world_boss(AccountSession& session, const Json& reply);
void OnWorldBoss_clear_death_cd(AccountSession& session, const Json& reply);
void OnWorldBoss_strengthen_combat(AccountSession& session, const Json& reply);
// Starts a fiber that asks for the list and runs the pass.
void OnWorldBoss_open_world_boss(AccountSession& session, const Json& reply);
void OnWorldBoss_close_world_boss(AccountSession& session, const Json& reply);
void OnWorldBoss_defeat_world_boss(AccountSession& session, const Json& reply);
void OnWorldBoss_hurt_world_boss(AccountSession& session, const Json& reply);
void OnWorldBoss_player_death_cd(AccountSession& session, const Json& reply);
void OnWorldBoss_player_world_boss_buff(AccountSession& session, const Json& reply);
void OnWorldBoss_reset_death_cd(AccountSession& session, const Json& reply);

// The name of a boss kind (1 "擎天木", 2 "赤炎兽", 3 "刀疤兔"); "--" for any other.
std::string GetWorldBossName(int32_t kind);

// What the activity panel shows of the world boss: the label "BOSS时间" and the gauge
// "BOSS画板" (life of maximum life).
struct WorldBossStatusView {
  std::string time_text;  // the countdown as "HH:MM:SS"
  int32_t value = 0;
  int32_t maximum = 0;
  std::string caption;  // "life/maximum"
  int32_t picture = 12;
  // A maximum of 0 (no boss data yet) draws no bar, only the caption.
  bool DrawsBar() const { return maximum > 0; }
};
WorldBossStatusView WorldBossStatusOf(const AccountSession& session);
