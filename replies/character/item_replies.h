#pragma once
// Replies of Mod_Item_Base: the backpack and a partner's equipment, the items the player gains,
// the mysterious merchant's goods, a production reel's materials, and the results of buying,
// selling, sorting the backpack and claiming the arena reward. Items are named from the game
// table "Items".
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchItemReply(AccountSession& session, std::string_view action, const Json& reply);

void OnItem_buy_lucky_shop_item(AccountSession& session, const Json& reply);
void OnItem_classify_pack(AccountSession& session, const Json& reply);
void OnItem_get_facture_reel_data(AccountSession& session, const Json& reply);
void OnItem_get_player_item(AccountSession& session, const Json& reply);
void OnItem_get_player_pack_item_list(AccountSession& session, const Json& reply);
void OnItem_get_role_equip_list(AccountSession& session, const Json& reply);
void OnItem_lucky_shop_item_list(AccountSession& session, const Json& reply);
// Any reply ends the pending arena reward, so the claim goes out once per rank-reward notice.
void OnItem_player_get_super_gift(AccountSession& session, const Json& reply);
// Logs a refused sale; the backpack list stays as it is.
void OnItem_player_sell_item(AccountSession& session, const Json& reply);
