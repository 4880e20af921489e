#pragma once
// Replies of Mod_Tower_Base: the tower's information, its resets, climbs and challenges.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchTowerReply(AccountSession& session, std::string_view action, const Json& reply);

void OnTower_get_tower_info(AccountSession& session, const Json& reply);
void OnTower_quickly_auto_challenge(AccountSession& session, const Json& reply);
void OnTower_reset_layer(AccountSession& session, const Json& reply);
void OnTower_start_auto_challenge(AccountSession& session, const Json& reply);
void OnTower_start_challenge(AccountSession& session, const Json& reply);
