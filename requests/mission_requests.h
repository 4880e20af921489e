#pragma once
// Requests of the game's mission module ("Mod_Mission_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

// The missions of a town; the reply rebuilds the session's section list.
int32_t Mission_get_sections(AccountSession& session, int32_t town_id);
int32_t Mission_enter_mission(AccountSession& session, int32_t mission_id);
// The second value sent is always 0.
int32_t Mission_fight_monster(AccountSession& session, int32_t monster_id);
int32_t Mission_rank_mission(AccountSession& session);
int32_t Mission_open_box(AccountSession& session);
int32_t Mission_pickup_award(AccountSession& session);
