/*
 * Finds where a mission lies and which mission of a town's list to fight. The look-ups read rows
 * of the game's "Missions" and "Sections" tables, keyed by the decimal text of an id. The picks go
 * over the section and hero-mission lists that earlier replies left in the session.
 */
#include "automation/mission_lookups.h"

#include <string>
#include <vector>

#include "core/account_session.h"
#include "core/game_data.h"

namespace {

// Reads element `element` of the row whose key is the decimal text of `key`; for example, key 1203
// reads member "1203".
int32_t TableNumber(const Json& table, int32_t key, size_t element) {
  return JsonToInt32(table.Member(std::to_string(key)).At(element).get());
}

template <typename Entry>
int32_t PickMission(const std::vector<Entry>& missions, int32_t mission_id) {
  // An empty list means no reply filled it, so there is nothing to fight.
  if (missions.empty()) return 0;
  for (const Entry& entry : missions)
    if (entry.mission_id == mission_id) return mission_id;
  // This is the fallback for a mission the list lacks; for example, with the list 101, 102, 103
  // and mission 105 the pick is 103.
  return missions.back().mission_id;
}

}  // namespace

int32_t MissionSection(int32_t mission_id) {
  return TableNumber(g_game_data.missions, mission_id, 0);
}

int32_t SectionTown(int32_t section_id) { return TableNumber(g_game_data.sections, section_id, 2); }

int32_t MissionTown(int32_t mission_id) {
  // A mission without a row has no section, not section 0.
  const Json row = g_game_data.missions.Member(std::to_string(mission_id));
  // Returning here keeps a missing row from reaching SectionTown as section 0.
  if (!row) return 0;
  return SectionTown(JsonToInt32(row.At(0).get()));
}

int32_t PickSectionMission(const AccountSession& session, int32_t mission_id) {
  return PickMission(session.activity.sections, mission_id);
}

int32_t PickHeroMission(const AccountSession& session, int32_t mission_id) {
  return PickMission(session.activity.hero_missions, mission_id);
}
