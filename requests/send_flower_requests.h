#pragma once
// Requests of the game's flower module ("Mod_SendFlower_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t SendFlower_send_flower_ranking(AccountSession& session);
// flower_choice: 1, 2 or 3.
int32_t SendFlower_send_player_flower(AccountSession& session, int32_t player_id,
                                      int32_t flower_choice);
