#pragma once
// One pass of the herb garden (药田) for an account: on every free land as many money trees as
// the day's dew allows, each harvested at once, then one experience tree for a partner below the
// player's level. Each planting takes a seed and refreshes it towards the wanted quality.
#include <cstdint>

struct AccountSession;

void RunHerbGarden(AccountSession& session);

// A role to plant with: the first of the roles (sorted here, highest level first) that is not the
// player's own main role, and with any_level 0 only one below the player's level; 0 when none.
int32_t PickTreePartner(AccountSession& session, int32_t any_level);

// 1 when the role is in the role list and its level is below the player's, else 0.
int32_t IsPartnerBelowPlayerLevel(const AccountSession& session, int32_t role_id);
