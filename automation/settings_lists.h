#pragma once
// The choice lists of the settings window, without widgets: what each combo box offers after
// its preset items, as (text, item data) pairs, from the account's lists and the game tables.
// Texts are GBK. A goods or mission id without a name text in the tables shows as its id.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct AccountSession;

struct ChoiceItem {
  std::string text;
  int32_t data = 0;
  bool operator==(const ChoiceItem&) const = default;
};
using ChoiceList = std::vector<ChoiceItem>;

inline constexpr int32_t kResearchAttack = 1;
inline constexpr int32_t kResearchFormation = 2;

// The account's researches of one kind, in list order: name and research id.
ChoiceList ResearchChoices(const AccountSession& session, int32_t kind);

// "Towns" with a town key of 1 to 20, in table order: name + "-√" when the key is within the
// player's town key, else "-×", with the town id. The hero-mission list keeps those with key 4
// and above.
struct TownChoiceLists {
  ChoiceList map_towns;
  ChoiceList hero_towns;
};
TownChoiceLists TownChoices(const AccountSession& session);

// The account's roles but the main role, in list order: name + "-Lv." + level, role id.
ChoiceList PartnerChoices(const AccountSession& session);

// "Items" of kind 1001 and 1002 (suits and pills), and of kind 10003 whose element 5 is at
// least 1 (materials): name and item id, in table order.
ChoiceList SuitChoices();
ChoiceList MaterialChoices();

// The missions of a town from the tables, section by section in table order, leaving out those
// whose element 8 is not 0.
ChoiceList TownMissionChoices(int32_t town_id);
// The missions the account's last get_sections reply listed, in its order.
ChoiceList SectionListChoices(const AccountSession& session);

// Element 0 of the item's / mission's row, or the id in decimal when there is no name text.
std::string ItemNameOrId(int32_t item_id);
std::string MissionNameOrId(int32_t mission_id);

// The names of the goods of the ticked merchant categories (category n at [n - 1]), category by
// category, each name followed by "|".
std::string ShopCategoryGoodsText(const std::array<bool, 24>& ticked);
