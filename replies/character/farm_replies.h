#pragma once
// Replies of Mod_Farm_Base, the herb garden: the land list, the seed offered for the next
// planting, and the results of planting, harvesting and refreshing a seed.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchFarmReply(AccountSession& session, std::string_view action, const Json& reply);

void OnFarm_get_farmlandinfo_list(AccountSession& session, const Json& reply);
void OnFarm_get_herbs_seed(AccountSession& session, const Json& reply);
void OnFarm_harvest(AccountSession& session, const Json& reply);
void OnFarm_plant_herbs(AccountSession& session, const Json& reply);
void OnFarm_refresh_herbs_seed(AccountSession& session, const Json& reply);
