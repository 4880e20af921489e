#pragma once
// Replies of Mod_SendFlower_Base: the flower ranking and the gifts of flowers.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchSendFlowerReply(AccountSession& session, std::string_view action, const Json& reply);

void OnSendFlower_send_player_flower(AccountSession& session, const Json& reply);
void OnSendFlower_send_flower_ranking(AccountSession& session, const Json& reply);
