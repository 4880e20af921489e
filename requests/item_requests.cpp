/*
 * Sends the item module requests, most of which pass their arguments through as fields. The two
 * lucky shop requests take a town id and send instead the id of that town's mysterious merchant,
 * read from the game data. upgrade_equip appends a fixed step count of 1 after the entry id.
 */
#include "requests/item_requests.h"

#include <string>

#include "core/account_session.h"
#include "core/game_data.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_Item_Base";

// The mysterious merchant of a town: the first NPC of its "ShenMiShangRen" list in the game
// table "Towns"; 0 when the table does not say.
int32_t LuckyShopNpcId(int32_t town_id) {
  // The towns table is keyed by the town id in decimal text, so town 12 looks up member "12".
  // Element 2 of that entry holds the NPC lists.
  Json npc = g_game_data.towns.Member(std::to_string(town_id)).At(2).Member("ShenMiShangRen").At(0);
  const json_type type = json_object_get_type(npc.get());
  // Only an integer or a double is converted. Anything else, a string id such as "5" included,
  // gives 0, which then goes out as the NPC id.
  return type == json_type_int || type == json_type_double ? JsonToInt32(npc.get()) : 0;
}

}  // namespace

int32_t Item_player_get_super_gift(AccountSession& session, int32_t rank) {
  return RunRequest(session, kModule, "player_get_super_gift", RequestArgs({rank}));
}

int32_t Item_lucky_shop_item_list(AccountSession& session, int32_t town_id) {
  return RunRequest(session, kModule, "lucky_shop_item_list",
                    RequestArgs({LuckyShopNpcId(town_id)}));
}

int32_t Item_buy_lucky_shop_item(AccountSession& session, int32_t town_id, int32_t item_id) {
  return RunRequest(session, kModule, "buy_lucky_shop_item",
                    RequestArgs({LuckyShopNpcId(town_id), item_id}));
}

int32_t Item_get_player_pack_item_list(AccountSession& session) {
  return RunRequest(session, kModule, "get_player_pack_item_list", RequestArgs({}));
}

int32_t Item_player_sell_item(AccountSession& session, int32_t pack_position) {
  return RunRequest(session, kModule, "player_sell_item", RequestArgs({pack_position}));
}

int32_t Item_get_facture_reel_data(AccountSession& session, int32_t reel_id) {
  return RunRequest(session, kModule, "get_facture_reel_data", RequestArgs({reel_id}));
}

int32_t Item_get_role_equip_list(AccountSession& session, int32_t role_id) {
  return RunRequest(session, kModule, "get_role_equip_list", RequestArgs({role_id}));
}

int32_t Item_upgrade_equip(AccountSession& session, int32_t entry_id) {
  return RunRequest(session, kModule, "upgrade_equip", RequestArgs({entry_id, 1}));
}
