#pragma once
// Requests of the game's world boss module ("Mod_WorldBoss_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t WorldBoss_get_world_boss_list(AccountSession& session, int32_t n = 0);
int32_t WorldBoss_get_world_boss_data(AccountSession& session);
// kind: 0 inspires with experience points, 1 with ingots.
int32_t WorldBoss_strengthen_combat(AccountSession& session, int32_t kind = 0);
// boss_kind: 1 to 3.
int32_t WorldBoss_fight_world_boss(AccountSession& session, int32_t boss_kind);
int32_t WorldBoss_clear_death_cd(AccountSession& session);
int32_t WorldBoss_super_reborn(AccountSession& session);
