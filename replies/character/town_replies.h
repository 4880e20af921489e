#pragma once
// Replies of Mod_Town_Base: a town entry of the own player tells whether it still practises.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchTownReply(AccountSession& session, std::string_view action, const Json& reply);

void OnTown_enter_town(AccountSession& session, const Json& reply);
