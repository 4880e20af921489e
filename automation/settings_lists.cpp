/*
 * Builds the settings window's choice lists, each choice a display text and an id. The data comes
 * from the game data tables, whose members are keyed by id text and hold array rows read by
 * position, and from the session's lists. A row that is not an array, or too short, yields 0 or
 * empty text instead of failing, so malformed rows give default values or are filtered out.
 */
#include "automation/settings_lists.h"

#include <cmath>

#include "automation/lucky_shop.h"
#include "core/account_session.h"
#include "core/game_data.h"
#include "platform/gbk_text.h"
#include "platform/json.h"

namespace {

// A member's value or element that is a text; empty when it is missing or of another kind.
std::string NameText(const Json& table, int32_t id, size_t element) {
  const Json value = table.Member(std::to_string(id)).At(element);
  if (!json_object_is_type(value.get(), json_type_string)) return {};
  return JsonToText(value.get());
}

std::string NameOrId(const Json& table, int32_t id, size_t element) {
  std::string name = NameText(table, id, element);
  // For example, a mission with no text at element 7 shows as its id, such as "5".
  return name.empty() ? std::to_string(id) : name;
}

double Element(json_object* row, size_t i) {
  if (!json_object_is_type(row, json_type_array) || i >= json_object_array_length(row)) return 0;
  return JsonToDouble(json_object_array_get_idx(row, i));
}

int32_t IntElement(json_object* row, size_t i) {
  if (!json_object_is_type(row, json_type_array) || i >= json_object_array_length(row)) return 0;
  return JsonToInt32(json_object_array_get_idx(row, i));
}

std::string TextElement(json_object* row, size_t i) {
  if (!json_object_is_type(row, json_type_array) || i >= json_object_array_length(row)) return {};
  return JsonToText(json_object_array_get_idx(row, i));
}

// Calls visit(id, row) for every member of a table, in table order.
template <typename Visit>
void ForEachRow(const Json& table, Visit visit) {
  if (!table.IsObject()) return;
  // Each member's key text is turned into the id passed to visit.
  json_object_object_foreach(table.get(), key, row) { visit(TextToInt32(key), row); }
}

ChoiceList ItemsOfKind(bool (*wanted)(json_object* row)) {
  ChoiceList list;
  ForEachRow(g_game_data.items, [&](int32_t id, json_object* row) {
    if (wanted(row)) list.push_back({TextElement(row, 0), id});
  });
  return list;
}

}  // namespace

ChoiceList ResearchChoices(const AccountSession& session, int32_t kind) {
  ChoiceList list;
  for (const ResearchEntry& entry : session.research)
    if (entry.kind == kind) list.push_back({entry.name, entry.research_id});
  return list;
}

TownChoiceLists TownChoices(const AccountSession& session) {
  TownChoiceLists lists;
  ForEachRow(g_game_data.towns, [&](int32_t id, json_object* row) {
    const int32_t key = IntElement(row, 3);
    // Only town keys 1 to 20 are listed; keys 4 and up go to both lists. With a player town_key of
    // 5, a town with key 4 shows "name-√" and key 6 shows "name-×".
    if (key < 1 || key > 20) return;
    ChoiceItem item{TextElement(row, 1) + (key <= session.player.town_key ? "-√" : "-×"), id};
    if (key >= 4) lists.hero_towns.push_back(item);
    lists.map_towns.push_back(std::move(item));
  });
  return lists;
}

ChoiceList PartnerChoices(const AccountSession& session) {
  ChoiceList list;
  for (const RoleEntry& role : session.roles) {
    // The main role is left out. Each partner reads as "name-Lv.level".
    if (role.role_id == session.player.main_role_id) continue;
    list.push_back({role.name + "-Lv." + std::to_string(role.level), role.role_id});
  }
  return list;
}

ChoiceList SuitChoices() {
  return ItemsOfKind([](json_object* row) {
    const int32_t kind = IntElement(row, 1);
    return kind == 1001 || kind == 1002;
  });
}

ChoiceList MaterialChoices() {
  return ItemsOfKind([](json_object* row) {
    // Kind 10003 with element 5 at least 1, with a tolerance so that 0.99999999 still counts.
    return IntElement(row, 1) == 10003 && Element(row, 5) >= 1 - 1e-7;
  });
}

ChoiceList TownMissionChoices(int32_t town_id) {
  // Collects the town's sections first, then each section's missions whose element 8 is 0. The
  // list is grouped by section in section order, with table order within each group.
  std::vector<int32_t> sections;
  ForEachRow(g_game_data.sections, [&](int32_t id, json_object* row) {
    if (JsonNumbersEqual(Element(row, 2), town_id)) sections.push_back(id);
  });
  ChoiceList list;
  for (int32_t section : sections) {
    ForEachRow(g_game_data.missions, [&](int32_t id, json_object* row) {
      if (!JsonNumbersEqual(Element(row, 8), 0) || !JsonNumbersEqual(Element(row, 0), section))
        return;
      list.push_back({MissionNameOrId(id), id});
    });
  }
  return list;
}

ChoiceList SectionListChoices(const AccountSession& session) {
  ChoiceList list;
  for (const SectionEntry& entry : session.activity.sections)
    list.push_back({MissionNameOrId(entry.mission_id), entry.mission_id});
  return list;
}

std::string ItemNameOrId(int32_t item_id) { return NameOrId(g_game_data.items, item_id, 0); }

std::string MissionNameOrId(int32_t mission_id) {
  return NameOrId(g_game_data.missions, mission_id, 7);
}

std::string ShopCategoryGoodsText(const std::array<bool, 24>& ticked) {
  const Json& table = LuckyShopCategoryTable();
  std::string text;
  // Tick n - 1 selects table member "n". Every goods name is followed by "|", the last included:
  // ticking the first category with two goods gives "A|B|".
  for (size_t n = 1; n <= ticked.size(); ++n) {
    if (!ticked[n - 1]) continue;
    const Json goods = table.Member(std::to_string(n));
    for (size_t i = 0; i < goods.Size(); ++i)
      text += ItemNameOrId(JsonToInt32(goods.At(i).get())) + "|";
  }
  return text;
}
