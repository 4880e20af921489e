/*
 * Sends the fate module requests. All of them pass plain fields except sale_temp_fate.
 */
#include "requests/fate_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Fate_Base";

}  // namespace

int32_t Fate_get_fate_npc(AccountSession& session) {
  return RunRequest(session, kModule, "get_fate_npc", RequestArgs({}));
}

int32_t Fate_appoint_fate_npc(AccountSession& session, int32_t npc_flag) {
  return RunRequest(session, kModule, "appoint_fate_npc", RequestArgs({npc_flag}));
}

int32_t Fate_get_temp_fate(AccountSession& session) {
  return RunRequest(session, kModule, "get_temp_fate", RequestArgs({}));
}

int32_t Fate_sale_temp_fate(AccountSession& session, int32_t fate_id) {
  // GroupArg({{fate_id}}) builds a list with one entry holding one field, the list form the
  // request field takes, so a single fate is sent per call.
  return RunRequest(session, kModule, "sale_temp_fate", RequestArgs({GroupArg({{fate_id}})}));
}
