#pragma once
// Replies of Mod_SuperSport_Base: the arena's opponents and the outcome of a challenge.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchSuperSportReply(AccountSession& session, std::string_view action, const Json& reply);

void OnSuperSport_open_super_sport(AccountSession& session, const Json& reply);
void OnSuperSport_start_challenge(AccountSession& session, const Json& reply);
