#pragma once
// Replies of Mod_Role_Base: the list of the player's roles (the main role and the partners) and
// the notice that updates one role's experience.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchRoleReply(AccountSession& session, std::string_view action, const Json& reply);

// Rebuilds the roles in reply order; the login's data load sorts them by level afterwards.
void OnRole_get_role_list(AccountSession& session, const Json& reply);
// Updates the first role of the notice's id; its level changes only with the next full list.
void OnRole_get_role_list_simpe(AccountSession& session, const Json& reply);
