/*
 * Builds the role list request, falling back to the session's connection player id when no role id
 * is given.
 */
#include "requests/role_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"
#include "platform/gbk_text.h"

namespace {

constexpr char kModule[] = "Mod_Role_Base";

}  // namespace

int32_t Role_get_role_list(AccountSession& session, std::optional<int32_t> role_id) {
  // The stored id is text, so TextToInt32 converts it before sending.
  const int32_t id = role_id ? *role_id : TextToInt32(session.connection.player_id);
  return RunRequest(session, kModule, "get_role_list", RequestArgs({id}));
}
