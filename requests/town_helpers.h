#pragma once
// Two look-ups that the account data load and several automations share.
#include <cstdint>
#include <vector>

#include "core/account_session.h"

// The id of the first town in the game table "Towns" whose entry carries the town key (its
// element 3, the town's place in the player's progress); 0 when none does.
int32_t TownIdByKey(int32_t town_key);

// Sorts roles by level, highest first when highest_first is 1, lowest first when 0; roles of
// equal level keep their order.
void SortPartnersByLevel(std::vector<RoleEntry>& roles, int32_t highest_first);
