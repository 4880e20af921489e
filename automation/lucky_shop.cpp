#include "automation/lucky_shop.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/embedded_text.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "platform/gbk_text.h"
#include "requests/item_requests.h"
#include "requests/town_helpers.h"
#include "requests/town_requests.h"

namespace {

constexpr int32_t kFirstMerchantTownKey = 4;
// Goods of this type cost 60 times their "Items" price.
constexpr int32_t kSixtyFoldPricedType = 10003;

int64_t PriceOf(const LuckyShopGood& good) {
  const int64_t price = good.price;
  return good.item_type == kSixtyFoldPricedType ? price * 60 : price;
}

bool CategoryHolds(const Json& ids, int32_t item_id) {
  for (size_t k = 0; k < ids.Size(); ++k) {
    const Json id = ids.At(k);
    if (JsonNumbersEqual(JsonToDouble(id.get()), item_id)) return true;
  }
  return false;
}

}  // namespace

const Json& LuckyShopCategoryTable() {
  static const Json table = ParseJson(ReadEmbeddedText("lucky_shop_categories.json"));
  return table;
}

bool IsWantedShopItem(const AccountSession& session, const LuckyShopGood& good) {
  const AccountSettings& s = session.settings;
  for (size_t n = 1; n <= s.mystery_shop_categories.size(); ++n) {
    if (!s.mystery_shop_categories[n - 1]) continue;
    if (CategoryHolds(LuckyShopCategoryTable().Member(std::to_string(n)), good.item_id))
      return true;
  }
  if (s.mystery_shop_extra_items.empty()) return false;
  // GBK-aware: a second byte "|" inside a character is no separator.
  // An empty part ("a||b", a trailing "|") names no good.
  for (const std::string& name : GbkSplit(s.mystery_shop_extra_items, "|"))
    if (!name.empty() && name == good.name) return true;
  return false;
}

void RunLuckyShop(AccountSession& session) {
  FeatureGuard guard(session, "lucky_shop");
  if (!guard) return;
  if (!session.settings.auto_mystery_shop || session.player.town_key < kFirstMerchantTownKey ||
      session.countdowns[CountdownSlot::mystery_merchant] > 0)
    return;
  // A town key that "Towns" does not carry names no merchant: nothing to visit.
  const int32_t town = TownIdByKey(session.player.town_key);
  if (town == 0) return;
  SessionRef ref(session);
  if (session.player.current_town != town) {
    Town_enter_town(session, town);
    if (ref.Gone()) return;
  }
  // Emptied first, so that an unanswered request leaves nothing to buy from.
  session.activity.lucky_shop_goods.clear();
  Item_lucky_shop_item_list(session, town);
  if (ref.Gone()) return;

  const size_t count = session.activity.lucky_shop_goods.size();
  for (size_t k = 0; k < count; ++k) {
    const std::vector<LuckyShopGood>& goods = session.activity.lucky_shop_goods;
    if (k >= goods.size()) return;
    const LuckyShopGood good = goods[k];
    // A good the "Items" table does not know has no name and no price: never bought.
    if (good.available != 1 || good.name.empty()) continue;
    if (session.player.coins < PriceOf(good) || !IsWantedShopItem(session, good)) continue;
    LogAccountLine(session, 1, "神秘商品:" + good.name);
    Item_buy_lucky_shop_item(session, town, good.item_id);
    if (ref.Gone()) return;
  }
}
