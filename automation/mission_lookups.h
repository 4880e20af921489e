#pragma once
// Where a mission lies and which mission of a town's list to fight. The look-ups read the game
// tables only (the settings window uses them too); the picks read the lists that the last
// get_sections and get_hero_mission_list replies left in the session.
//
// The request for a town's missions is Mission_get_sections (requests/mission_requests.h).
#include <cstdint>

struct AccountSession;

// The section of a mission: element 0 of its "Missions" row; 0 when the row is missing.
int32_t MissionSection(int32_t mission_id);
// The town of a section: element 2 of its "Sections" row; 0 when the row is missing.
int32_t SectionTown(int32_t section_id);
// The town of a mission through its section; 0 when either row is missing.
int32_t MissionTown(int32_t mission_id);

// The mission to fight for mission_id: mission_id itself when the town's list holds it, else
// the last mission of the list; 0 for an empty list. Over the session's section list, whatever
// the entries' status, and over its hero-mission list.
int32_t PickSectionMission(const AccountSession& session, int32_t mission_id);
int32_t PickHeroMission(const AccountSession& session, int32_t mission_id);
