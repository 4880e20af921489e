#pragma once
// Replies of Mod_HeroMission_Base: a town's hero missions, which the hero-mission and quest
// automations walk.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchHeroMissionReply(AccountSession& session, std::string_view action, const Json& reply);

void OnHeroMission_get_hero_mission_list(AccountSession& session, const Json& reply);
