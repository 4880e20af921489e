/*
 * Sends the hero mission list request for one town, with the town id as its only field.
 */
#include "requests/hero_mission_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_HeroMission_Base";

}  // namespace

int32_t HeroMission_get_hero_mission_list(AccountSession& session, int32_t town_id) {
  return RunRequest(session, kModule, "get_hero_mission_list", RequestArgs({town_id}));
}
