/*
 * Wraps the world boss actions, each one RunRequest call under kModule with default options.
 * Integer arguments pass through unchecked, and nothing here reads or writes session state.
 */
#include "requests/world_boss_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_WorldBoss_Base";

}  // namespace

int32_t WorldBoss_get_world_boss_list(AccountSession& session, int32_t n) {
  return RunRequest(session, kModule, "get_world_boss_list", RequestArgs({n}));
}

int32_t WorldBoss_get_world_boss_data(AccountSession& session) {
  return RunRequest(session, kModule, "get_world_boss_data", RequestArgs({}));
}

int32_t WorldBoss_strengthen_combat(AccountSession& session, int32_t kind) {
  return RunRequest(session, kModule, "strengthen_combat", RequestArgs({kind}));
}

int32_t WorldBoss_fight_world_boss(AccountSession& session, int32_t boss_kind) {
  // boss_kind is sent as given. Values outside the range the header names are not rejected here.
  return RunRequest(session, kModule, "fight_world_boss", RequestArgs({boss_kind}));
}

int32_t WorldBoss_clear_death_cd(AccountSession& session) {
  // Clearing the death cooldown and the super reborn take no input, so both send an empty argument
  // list.
  return RunRequest(session, kModule, "clear_death_cd", RequestArgs({}));
}

int32_t WorldBoss_super_reborn(AccountSession& session) {
  return RunRequest(session, kModule, "super_reborn", RequestArgs({}));
}
