#include "automation/auto_sell.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/game_data.h"
#include "core/session_ref.h"
#include "requests/item_requests.h"

namespace {

constexpr int32_t kScrollType = 1002;
constexpr int32_t kWeaponType = 2;
constexpr int32_t kJobRuleOffset = 20;

bool IsNumber(const Json& v) {
  const json_type type = json_object_get_type(v.get());
  return type == json_type_int || type == json_type_double;
}

// A rule sells when it is [true, level] and the product's level is at most that level.
bool RuleSells(const Json& rule, double product_level) {
  if (rule.Size() < 2) return false;
  const Json enabled = rule.At(0);
  if (!json_object_is_type(enabled.get(), json_type_boolean) ||
      !json_object_get_boolean(enabled.get()))
    return false;
  return product_level - JsonToDouble(rule.At(1).get()) <= 1e-7;
}

// Whether the rules sell the scroll of this item id, from the product it makes.
bool ScrollSells(const Json& rules, int32_t scroll_id) {
  const Json reel = g_game_data.reel_product_data.Member(std::to_string(scroll_id));
  if (!IsNumber(reel.At(0))) return false;
  const std::string product = std::to_string(JsonToInt32(reel.At(0).get()));
  const Json row = g_game_data.items.Member(product);
  // Without a type and a level the product is unknown: nothing says the rule covers it.
  if (!IsNumber(row.At(1)) || !IsNumber(row.At(5))) return false;
  const int32_t type = JsonToInt32(row.At(1).get());
  const double level = JsonToDouble(row.At(5).get());
  if (type == kWeaponType) {
    // The first job whose rule exists decides, whether that rule sells or not.
    const Json jobs = g_game_data.equip_job.Member(product);
    for (size_t k = 0; k < jobs.Size(); ++k) {
      const std::string name = std::to_string(JsonToInt64(jobs.At(k).get()) + kJobRuleOffset);
      const Json rule = rules.Member(name);
      if (rule) return RuleSells(rule, level);
    }
    return false;
  }
  if (type < 1 || type > 6) return false;
  return RuleSells(rules.Member(std::to_string(type)), level);
}

// A scroll chosen for sale, known by its entry and item id: its grid may change before its
// turn comes, and another item may take the grid it had.
struct ChosenScroll {
  int32_t entry_id;
  int32_t item_id;
  bool operator==(const ChosenScroll&) const = default;
};

}  // namespace

bool AnySellRuleEnabled(const AccountSession& session) {
  const Json& rules = session.settings.scroll_sell_rules;
  if (!rules.IsObject()) return false;
  json_object_object_foreach(rules.get(), name, value) {
    (void)name;
    const Json rule = Json::Share(value);
    if (rule.Size() < 2) continue;
    const Json enabled = rule.At(0);
    if (json_object_is_type(enabled.get(), json_type_boolean) &&
        json_object_get_boolean(enabled.get()))
      return true;
  }
  return false;
}

void RunAutoSell(AccountSession& session) {
  FeatureGuard guard(session, "auto_sell");
  if (!guard) return;
  if (!AnySellRuleEnabled(session)) return;
  SessionRef ref(session);
  session.pack_items.clear();
  Item_get_player_pack_item_list(session);
  if (ref.Gone()) return;

  // Every scroll is decided from the list the reply has just built, before anything waits.
  const Json rules = session.settings.scroll_sell_rules;
  std::vector<ChosenScroll> chosen;
  for (const ItemEntry& item : session.pack_items) {
    if (item.item_type != kScrollType || !ScrollSells(rules, item.item_id)) continue;
    const ChosenScroll scroll{item.entry_id, item.item_id};
    if (std::find(chosen.begin(), chosen.end(), scroll) == chosen.end()) chosen.push_back(scroll);
  }

  // Each sale looks its scroll up in the list as it is now (rebuilt or sorted meanwhile) and
  // sends the grid that holds it now; a scroll no longer listed is left alone.
  for (const ChosenScroll& scroll : chosen) {
    const auto& pack = session.pack_items;
    const auto found = std::find_if(pack.begin(), pack.end(), [&](const ItemEntry& item) {
      return item.entry_id == scroll.entry_id && item.item_id == scroll.item_id;
    });
    if (found == pack.end()) continue;
    const int32_t grid = found->pack_position;
    LogAccountLine(session, 1, "出售:" + found->name);
    Item_player_sell_item(session, grid);
    if (ref.Gone()) return;
  }
}
