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
