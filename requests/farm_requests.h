#pragma once
// Requests of the game's herb garden module ("Mod_Farm_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

// tree_kind: 3 money tree, 2 experience tree.
int32_t Farm_get_herbs_seed(AccountSession& session, int32_t tree_kind);
int32_t Farm_refresh_herbs_seed(AccountSession& session, int32_t n);
int32_t Farm_plant_herbs(AccountSession& session, int32_t land_id, int32_t partner_id,
                         int32_t tree_kind);
int32_t Farm_harvest(AccountSession& session, int32_t land_id);
int32_t Farm_get_farmlandinfo_list(AccountSession& session);
