#include "core/panel_texts.h"

#include <cmath>
#include <cstdio>

#include "core/format_seconds.h"
#include "core/game_data.h"

namespace {

std::string TextOf(const Json& value) {
  return json_object_is_type(value.get(), json_type_string) ? JsonToText(value.get())
                                                            : std::string();
}

std::string TypeName(int32_t item_type) {
  return TextOf(g_game_data.types.Member(std::to_string(item_type)).At(0));
}

// A level's text is the member itself; a member held as an array gives its first text.
std::string UpgradeText(int32_t upgrade_level) {
  Json member = g_game_data.item_upgrade.Member(std::to_string(upgrade_level));
  if (member.IsArray()) return TextOf(member.At(0));
  return TextOf(member);
}

}  // namespace

std::string FormatWan(int64_t n) {
  if (n < 10000) return std::to_string(n);
  const int64_t w = n / 10000;
  const int64_t r = n - w * 10000;
  std::string text = std::to_string(w) + "万";
  if (r > 0) text += std::to_string(r);
  return text;
}

std::string RoleName(int32_t role_code) {
  if (role_code < 1 || role_code > 11) return "-";
  std::string name = TextOf(g_game_data.roles.Member(std::to_string(role_code)).At(1));
  return name.empty() ? "-" : name;
}

std::string QualityName(int32_t quality) {
  switch (quality) {
    case 1: return "普通";
    case 2: return "优秀";
    case 3: return "精良";
    case 4: return "传说";
    case 5: return "神话";
    default: return "--";
  }
}

void SortRecordsByKey(std::vector<ItemEntry>& items) {
  for (size_t i = 1; i < items.size(); ++i) {
    size_t to = 0;
    while (to < i && items[to].pack_position <= items[i].pack_position) ++to;
    if (to == i) continue;
    ItemEntry moving = std::move(items[i]);
    for (size_t k = i; k > to; --k) items[k] = std::move(items[k - 1]);
    items[to] = std::move(moving);
  }
}

std::string GaugeCaption(int64_t value, int64_t maximum) {
  return std::to_string(value) + "/" + std::to_string(maximum);
}

std::string ExperienceText(int32_t experience, int32_t max_experience) {
  std::string share = "--";
  if (max_experience != 0) {
    const double p = std::round(static_cast<double>(experience) / max_experience * 1000.0) / 10.0;
    char text[40];
    std::snprintf(text, sizeof text, "%.13g", p);
    share = std::string(text) + "%";
  }
  return std::to_string(experience) + "/" + std::to_string(max_experience) + "(" + share + ")";
}

AccountInfoTexts AccountInfoTextsOf(const AccountSession& session) {
  const PlayerInfo& p = session.player;
  AccountInfoTexts texts;
  texts.name_and_level = p.nickname + "\r\n\r\n" + std::to_string(p.level) + "-[" +
                         RoleName(p.role_code) + "]\r\n\r\n";
  texts.money = std::to_string(p.ingot) + "\r\n\r\n" + FormatWan(p.coins) + "\r\n\r\n";
  texts.standing = std::to_string(p.rank) + "\r\n\r\n" + std::to_string(p.combat_power) +
                   "\r\n\r\n" + std::to_string(p.fame) + "\r\n\r\n" +
                   std::to_string(p.skill_points) + "\r\n\r\n" + std::to_string(p.partner_count) +
                   "/" + std::to_string(p.partner_max) + "\r\n\r\n" +
                   std::to_string(p.achievement) + "\r\n\r\n" +
                   std::to_string(session.counters.arena_challenges_left);
  static constexpr CountdownSlot kSlots[] = {CountdownSlot::practice,         CountdownSlot::rob_cooldown,
                                 CountdownSlot::escort_arrival,   CountdownSlot::arena,
                                 CountdownSlot::mystery_merchant, CountdownSlot::battle,
                                 CountdownSlot::travel_event};
  for (size_t i = 0; i < texts.times.size(); ++i) {
    texts.times[i] = FormatSeconds(session.countdowns[kSlots[i]]);
  }
  return texts;
}

std::vector<PageRow> ResearchRows(const std::vector<ResearchEntry>& research) {
  std::vector<PageRow> rows;
  rows.reserve(research.size());
  for (size_t i = 0; i < research.size(); ++i) {
    const ResearchEntry& r = research[i];
    const char* kind = r.kind == 1 ? "攻法" : r.kind == 2 ? "阵法" : "-";
    rows.push_back({{std::to_string(i + 1), r.name, kind, std::to_string(r.level),
                     std::to_string(r.required_level), std::to_string(r.skill_cost)},
                    r.research_id});
  }
  return rows;
}

std::vector<PageRow> EquipmentRows(const std::vector<ItemEntry>& equipment) {
  std::vector<PageRow> rows;
  rows.reserve(equipment.size());
  for (const ItemEntry& item : equipment) {
    rows.push_back({{std::to_string(item.pack_position), item.name, TypeName(item.item_type),
                     QualityName(item.quality), UpgradeText(item.upgrade_id)},
                    item.entry_id});
  }
  return rows;
}

std::vector<PageRow> BackpackRows(const std::vector<ItemEntry>& pack_items) {
  std::vector<PageRow> rows;
  rows.reserve(pack_items.size());
  for (const ItemEntry& item : pack_items) {
    const bool gear = item.item_type >= 1 && item.item_type <= 6;
    rows.push_back({{std::to_string(item.pack_position), item.name, TypeName(item.item_type),
                     std::to_string(item.count), gear ? QualityName(item.quality) : "",
                     gear ? UpgradeText(item.upgrade_id) : ""},
                    item.entry_id});
  }
  return rows;
}

std::vector<PageRow> PartnerRows(const std::vector<RoleEntry>& roles) {
  std::vector<PageRow> rows;
  rows.reserve(roles.size());
  for (size_t i = 0; i < roles.size(); ++i) {
    const RoleEntry& r = roles[i];
    rows.push_back({{std::to_string(i + 1), r.name, r.job_name, std::to_string(r.level),
                     ExperienceText(r.experience, r.max_experience)},
                    r.role_id});
  }
  return rows;
}

std::vector<PageRow> HerbGardenRows(const std::vector<FarmlandEntry>& farmlands) {
  std::vector<PageRow> rows;
  rows.reserve(farmlands.size());
  for (size_t i = 0; i < farmlands.size(); ++i) {
    const FarmlandEntry& f = farmlands[i];
    rows.push_back({{std::to_string(i + 1), std::to_string(f.field_12), std::to_string(f.field_8),
                     std::to_string(f.field_10), std::to_string(f.field_9),
                     FormatSeconds(f.seconds_left)},
                    f.land_id});
  }
  return rows;
}

std::vector<ComboItem> RoleComboItems(const std::vector<RoleEntry>& roles) {
  std::vector<ComboItem> items;
  for (const RoleEntry& r : roles) items.push_back({r.name, r.role_id});
  return items;
}

std::vector<ComboItem> HerbPartnerComboItems(const std::vector<RoleEntry>& roles,
                                             int32_t main_role_id) {
  std::vector<ComboItem> items;
  for (const RoleEntry& r : roles) {
    if (r.role_id != main_role_id) {
      items.push_back({r.name + "-Lv." + std::to_string(r.level), r.role_id});
    }
  }
  return items;
}
