/*
 * Sends the herb garden requests through RunRequest, each with its arguments as fields in the
 * order listed. plant_herbs sends land, partner, then tree kind, and get_farmlandinfo_list sends
 * no fields.
 */
#include "requests/farm_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Farm_Base";

}  // namespace

int32_t Farm_get_herbs_seed(AccountSession& session, int32_t tree_kind) {
  return RunRequest(session, kModule, "get_herbs_seed", RequestArgs({tree_kind}));
}

// n goes out unchanged as the request's only field; no range is checked here.
int32_t Farm_refresh_herbs_seed(AccountSession& session, int32_t n) {
  return RunRequest(session, kModule, "refresh_herbs_seed", RequestArgs({n}));
}

int32_t Farm_plant_herbs(AccountSession& session, int32_t land_id, int32_t partner_id,
                         int32_t tree_kind) {
  return RunRequest(session, kModule, "plant_herbs", RequestArgs({land_id, partner_id, tree_kind}));
}

int32_t Farm_harvest(AccountSession& session, int32_t land_id) {
  return RunRequest(session, kModule, "harvest", RequestArgs({land_id}));
}

int32_t Farm_get_farmlandinfo_list(AccountSession& session) {
  return RunRequest(session, kModule, "get_farmlandinfo_list", RequestArgs({}));
}
