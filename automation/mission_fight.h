#pragma once
// Fighting one mission from its entry to its award, and what the fight needs: the towns that
// have missions, the mission's template from the game's resource server and the monsters' names.
// The quest, hero-mission, practice and material automations all fight through FightMission.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/json.h"

struct AccountSession;

// Enters the mission, fetches its template and fights its monsters scene by scene, waiting out
// the war cool-down before each, then asks for the rating, opens the box and picks up the award.
// Does nothing at stamina 0; logs "未能进入任务副本" when the entry failed or got no reply and
// "未获得副本怪物信息" when the template holds no scenes. Fights at most 100 monsters: at the
// 101st it logs "副本怪物超过100个，只打前100个" and goes on to the rating. Returns at once when
// the session goes, and before its next request once stop_requested() holds.
void FightMission(AccountSession& session, int32_t mission_id,
                  const std::function<bool()>& stop_requested = {});

// Empties `towns` and fills it with the ids of the "Towns" table, in the table's order, whose
// town number (element 3) is 1 to 50, and at least 4 with `from_fourth` set.
void ListMissionTowns(std::vector<int32_t>& towns, bool from_fourth);

// The mission's template document from the game's resource server ("Scenes" of "monsters");
// an empty object when there is no resource address, the download fails, the body is longer
// than 1 MiB or is not a JSON object. No cookie goes out. Waits processing events.
Json FetchMissionTemplate(int32_t mission_id);

// The name of a monster by its id (element 0 of its "Monsters" row, a number or a text of
// digits); "" when no row has that id or its name is not a text.
std::string MonsterName(int32_t monster_id);
