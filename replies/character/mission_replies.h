#pragma once
// Replies of Mod_Mission_Base: the missions of a town, and one mission fight from its entry
// (which sets the session's in-mission flag) through the fights, the rating and the box to the
// pick-up of the award (which clears it).
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchMissionReply(AccountSession& session, std::string_view action, const Json& reply);

void OnMission_get_sections(AccountSession& session, const Json& reply);
// Refused for lack of stamina, it asks for the player's attributes and waits for them.
void OnMission_enter_mission(AccountSession& session, const Json& reply);
void OnMission_fight_monster(AccountSession& session, const Json& reply);
void OnMission_rank_mission(AccountSession& session, const Json& reply);
void OnMission_open_box(AccountSession& session, const Json& reply);
void OnMission_pickup_award(AccountSession& session, const Json& reply);
