/*
 * Looks up a town id from the shared game data and sorts partner roles by level; neither touches a
 * session.
 */
#include "requests/town_helpers.h"

#include <algorithm>

#include "core/game_data.h"
#include "platform/gbk_text.h"

int32_t TownIdByKey(int32_t town_key) {
  const Json& towns = g_game_data.towns;
  if (!towns.IsObject()) return 0;
  json_object_object_foreach(towns.get(), key, entry) {
    // Element 3 of each entry is compared numerically. Entries whose element is not a number are
    // skipped rather than ending the search.
    const Json key_value = Json::Share(entry).At(3);
    const json_type type = json_object_get_type(key_value.get());
    if (type != json_type_int && type != json_type_double) continue;
    // The object key is the town id as text, so it is converted on a match. When two entries carry
    // the same key, iteration order decides which town is returned.
    if (JsonNumbersEqual(JsonToDouble(key_value.get()), town_key)) return TextToInt32(key);
  }
  return 0;
}

void SortPartnersByLevel(std::vector<RoleEntry>& roles, int32_t highest_first) {
  std::stable_sort(roles.begin(), roles.end(),
                   [highest_first](const RoleEntry& a, const RoleEntry& b) {
                     // Any nonzero highest_first sorts descending.
                     return highest_first ? a.level > b.level : a.level < b.level;
                   });
}
