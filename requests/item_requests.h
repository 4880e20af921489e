#pragma once
// Requests of the game's item module ("Mod_Item_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

// rank: the player's arena rank.
int32_t Item_player_get_super_gift(AccountSession& session, int32_t rank);
int32_t Item_lucky_shop_item_list(AccountSession& session, int32_t town_id);
int32_t Item_buy_lucky_shop_item(AccountSession& session, int32_t town_id, int32_t item_id);
int32_t Item_get_player_pack_item_list(AccountSession& session);
int32_t Item_player_sell_item(AccountSession& session, int32_t pack_position);
// reel_id: a production reel.
int32_t Item_get_facture_reel_data(AccountSession& session, int32_t reel_id);
// The equipment one role wears; its reply rebuilds the session's equipment list.
int32_t Item_get_role_equip_list(AccountSession& session, int32_t role_id);
// Upgrades one worn item (entry_id: the item record's own id) by one step.
int32_t Item_upgrade_equip(AccountSession& session, int32_t entry_id);
