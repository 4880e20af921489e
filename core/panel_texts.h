#pragma once
// The texts the information panel and the character pages show, without the widgets: each
// list's rows, the panel's labels and the small formatters the replies' labels share.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/account_session.h"

// A number with the unit 万: below 10000 plain, else "w万r" (r left out when 0, no leading
// zeros): 234567 -> "23万4567", 100001 -> "10万1".
std::string FormatWan(int64_t n);
// The name of a role code from the game table "Roles", "-" when the code is outside 1..11 or the
// table has no text for it.
std::string RoleName(int32_t role_code);
// "普通", "优秀", "精良", "传说", "神话" for 1..5, "--" otherwise.
std::string QualityName(int32_t quality);
// Sorts items by place, ascending, keeping the order of equal places.
void SortRecordsByKey(std::vector<ItemEntry>& items);

// "value/maximum", the caption of a gauge.
std::string GaugeCaption(int64_t value, int64_t maximum);
// "500/1500(33.3%)": experience of the next level with the share to one decimal; "--" in place
// of the share when the next level needs nothing.
std::string ExperienceText(int32_t experience, int32_t max_experience);

// The information panel's value labels; lines end in CR LF.
struct AccountInfoTexts {
  std::string name_and_level;  // 基本标签1
  std::string money;           // 基本标签2
  std::string standing;        // 基本标签3
  // 练功, 拦经, 取经, 竞技, 神秘, 战斗, 仙旅
  std::array<std::string, 7> times;
};
AccountInfoTexts AccountInfoTextsOf(const AccountSession& session);

// One row of a page's list: a text per column and the row's value.
struct PageRow {
  std::vector<std::string> texts;
  int32_t value = 0;
};
struct ComboItem {
  std::string text;
  int32_t value = 0;
};

std::vector<PageRow> ResearchRows(const std::vector<ResearchEntry>& research);
std::vector<PageRow> EquipmentRows(const std::vector<ItemEntry>& equipment);
// In list order; the backpack page sorts the list first.
std::vector<PageRow> BackpackRows(const std::vector<ItemEntry>& pack_items);
std::vector<PageRow> PartnerRows(const std::vector<RoleEntry>& roles);
std::vector<PageRow> HerbGardenRows(const std::vector<FarmlandEntry>& farmlands);
// Every role, for the equipment page's role box.
std::vector<ComboItem> RoleComboItems(const std::vector<RoleEntry>& roles);
// The roles but the main one, as "name-Lv.level", for the herb garden's partner box.
std::vector<ComboItem> HerbPartnerComboItems(const std::vector<RoleEntry>& roles,
                                             int32_t main_role_id);
