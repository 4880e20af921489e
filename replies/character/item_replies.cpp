/*
 * Turns item-module replies into session state and log lines. Entries of the backpack and
 * equipment lists are read field by field. They are then named and typed from the game table Items
 * through ItemRow, whose columns fall back to 0 or empty text. Each list reply first sizes its
 * target vector to the entry count, then fills it in order and stops at the first malformed entry.
 * Result replies log one of two texts by comparing element 0 with Item.ACTION_SUCCESS.
 */
#include "replies/character/item_replies.h"

#include <optional>
#include <string>
#include <vector>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

namespace {

constexpr char kSuccess[] = "Item.ACTION_SUCCESS";

// The item id is looked up as its decimal text, e.g. 1203 reads the member named 1203.
Json ItemRow(int32_t item_id) { return g_game_data.items.Member(std::to_string(item_id)); }

// A missing row or column, or one of another kind, reads as 0 or as the empty text.
int32_t NumberColumn(const Json& row, size_t column) {
  const Json v = row.At(column);
  const json_type type = json_object_get_type(v.get());
  // Ints and doubles both go through JsonToInt32; a string column, even one holding digits, reads
  // as 0.
  return type == json_type_int || type == json_type_double ? JsonToInt32(v.get()) : 0;
}

std::string TextColumn(const Json& row, size_t column) { return JsonToText(row.At(column).get()); }

// Chooses whether FillItem takes the quality column for every item (equipment) or only for gear
// types (backpack).
enum class Quality { kGearOnly, kAlways };

// Fields 0 to 12 of an item entry, then the name, type and quality from "Items". The backpack
// shows a quality only for gear (types 1 to 6).
bool FillItem(const ReplyReader& e, Quality quality, ItemEntry& item) {
  // The first field that fails to read returns false, with the record partly filled.
  if (!(e.Read(0, item.entry_id) && e.Read(1, item.item_id) && e.Read(2, item.pack_position) &&
        e.Read(3, item.upgrade_id) && e.Read(4, item.field_4) && e.Read(5, item.count) &&
        e.Read(6, item.field_6) && e.Read(7, item.field_7) && e.Read(8, item.field_8)))
    return false;
  // Reply field 9 + k goes into extra_values[k]; a failed read stops the fill there.
  for (size_t k = 0; k < item.extra_values.size(); ++k)
    if (!e.Read(9 + k, item.extra_values[k])) return false;
  const Json row = ItemRow(item.item_id);
  item.name = TextColumn(row, 0);
  item.item_type = NumberColumn(row, 1);
  const bool gear = item.item_type >= 1 && item.item_type <= 6;
  // Quality is column 4 of the row. For example, an item of type 7 gets 0 in the backpack but
  // column 4 in the equipment list.
  item.quality = quality == Quality::kAlways || gear ? NumberColumn(row, 4) : 0;
  return true;
}

// Rebuilds the list from a group of item entries, one zeroed record per entry first.
void RebuildItems(const ReplyReader& r, size_t group, Quality quality,
                  std::vector<ItemEntry>& list) {
  std::optional<ReplyReader> entries = r.Group(group);
  if (!entries) return;
  // When the group is present, the list length matches the reply's entry count even if a bad entry
  // cuts the fill short.
  list.assign(entries->Size(), ItemEntry{});
  for (size_t k = 0; k < entries->Size(); ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry || !FillItem(*entry, quality, list[k])) return;
  }
}

// Logs one of two texts by whether element 0 is the success code; false when it is no number.
bool LogByCode(AccountSession& session, const ReplyReader& r, const char* success,
               const char* failure) {
  const json_object* code = r.Number(0);
  if (!code) return false;
  // The code is compared with the module's success constant; the two texts passed in only choose
  // what is logged.
  LogAccountLine(session, 1, ResultCodeEquals(code, kSuccess) ? success : failure);
  return true;
}

}  // namespace

// Actions not listed are ignored.
void DispatchItemReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "buy_lucky_shop_item") return OnItem_buy_lucky_shop_item(session, reply);
  if (action == "classify_pack") return OnItem_classify_pack(session, reply);
  if (action == "get_facture_reel_data") return OnItem_get_facture_reel_data(session, reply);
  if (action == "get_player_item") return OnItem_get_player_item(session, reply);
  if (action == "get_player_pack_item_list")
    return OnItem_get_player_pack_item_list(session, reply);
  if (action == "get_role_equip_list") return OnItem_get_role_equip_list(session, reply);
  if (action == "lucky_shop_item_list") return OnItem_lucky_shop_item_list(session, reply);
  if (action == "player_get_super_gift") return OnItem_player_get_super_gift(session, reply);
  if (action == "player_sell_item") return OnItem_player_sell_item(session, reply);
}

void OnItem_buy_lucky_shop_item(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  // A non-number code logs nothing.
  LogByCode(session, r, "购买成功", "购买失败");
}

void OnItem_classify_pack(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  LogByCode(session, r, "整理背包成功！", "整理背包失败！");
}

void OnItem_get_facture_reel_data(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // Needs seven elements but reads only 0, 1 and the material group at 4.
  if (r.Size() < 7) return;
  FactureReelInfo& reel = session.activity.facture_reel;
  if (!r.Read(0, reel.value_1) || !r.Read(1, reel.value_2)) return;
  std::optional<ReplyReader> entries = r.Group(4);
  if (!entries) return;
  reel.materials.assign(entries->Size(), ReelMaterial{});
  for (size_t k = 0; k < entries->Size(); ++k) {
    std::optional<ReplyReader> e = entries->Group(k);
    ReelMaterial& m = reel.materials[k];
    // Material field 2 is skipped: mission_id comes from field 3 and held from field 4. A bad
    // material leaves it and the rest as default records.
    if (!e || !(e->Read(0, m.item_id) && e->Read(1, m.per_craft) && e->Read(3, m.mission_id) &&
                e->Read(4, m.held)))
      return;
  }
}

void OnItem_get_player_item(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  std::string names;
  bool any = false;
  // Entries of kind 200 or more are skipped before their other fields are read, and so are gains
  // of zero or less. An unreadable field returns at once, so nothing at all is logged for that
  // reply.
  for (size_t k = 0; k < entries->Size(); ++k) {
    std::optional<ReplyReader> e = entries->Group(k);
    if (!e) return;
    std::optional<int32_t> kind = e->Int(1);
    if (!kind) return;
    if (*kind >= 200) continue;
    std::optional<int32_t> item_id = e->Int(2);
    std::optional<int32_t> gained = e->Int(3);
    if (!item_id || !gained) return;
    if (*gained <= 0) continue;
    // Names are joined with a trailing semicolon, e.g. two items give A;B;.
    names += TextColumn(ItemRow(*item_id), 0) + ";";
    any = true;
  }
  if (any) LogAccountLine(session, 1, "获得物品:" + names);
}

void OnItem_get_player_pack_item_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  if (!r.Read(0, session.player.pack_size)) return;
  // The items are in group 2, although only one element is required; the pack size from element 0
  // is stored first.
  RebuildItems(r, 2, Quality::kGearOnly, session.pack_items);
}

void OnItem_get_role_equip_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  RebuildItems(r, 0, Quality::kAlways, session.equipment);
}

void OnItem_lucky_shop_item_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  // The mysterious merchant's countdown comes from element 2 and is stored before the goods in
  // group 0 are read.
  if (!r.Read(2, session.countdowns[CountdownSlot::mystery_merchant])) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  std::vector<LuckyShopGood>& goods = session.activity.lucky_shop_goods;
  goods.assign(entries->Size(), LuckyShopGood{});
  for (size_t k = 0; k < entries->Size(); ++k) {
    std::optional<ReplyReader> e = entries->Group(k);
    LuckyShopGood& good = goods[k];
    if (!e || !e->Read(0, good.item_id) || !e->Read(1, good.available)) return;
    const Json row = ItemRow(good.item_id);
    good.name = TextColumn(row, 0);
    good.item_type = NumberColumn(row, 1);
    // The price is column 25 of the item's row, or 0 when that column is not a number.
    good.price = NumberColumn(row, 25);
  }
}

void OnItem_player_get_super_gift(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  // A non-number code logs nothing and leaves the reward flag as it is.
  if (!LogByCode(session, r, "领取竞技奖励成功", "领取竞技奖励失败")) return;
  // Only a granted claim ends it: after a refusal the reward is still there to take, and the
  // next pass asks again.
  if (ResultCodeEquals(r.Number(0), kSuccess)) session.flags.arena_reward_available = 0;
}

void OnItem_player_sell_item(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  const json_object* code = r.Number(0);
  // Only a number code other than success logs; a success and a missing code are both silent.
  if (code && !ResultCodeEquals(code, kSuccess)) LogAccountLine(session, 1, "出售失败");
}
