#pragma once
// Requests of the game's fate module ("Mod_Fate_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t Fate_get_fate_npc(AccountSession& session);
int32_t Fate_appoint_fate_npc(AccountSession& session, int32_t npc_flag);
int32_t Fate_get_temp_fate(AccountSession& session);
// The request field is a list of fates; one is sold at a time.
int32_t Fate_sale_temp_fate(AccountSession& session, int32_t fate_id);
