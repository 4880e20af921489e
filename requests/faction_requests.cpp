/*
 * Sends the faction incense request with the chosen kind as its only field.
 */
#include "requests/faction_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Faction_Base";

}  // namespace

int32_t Faction_incense(AccountSession& session, int32_t kind) {
  return RunRequest(session, kModule, "incense", RequestArgs({kind}));
}
