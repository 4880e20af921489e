#pragma once
// Requests of the game's quest module ("Mod_Quest_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>
#include <optional>

struct AccountSession;

// town_id: the player's current town when not given.
int32_t Quest_can_receive_quest(AccountSession& session,
                                std::optional<int32_t> town_id = std::nullopt);
int32_t Quest_accept_quest(AccountSession& session, int32_t quest_id);
int32_t Quest_list_player_quest(AccountSession& session);
int32_t Quest_npc_info_by_questid(AccountSession& session, int32_t quest_id);
int32_t Quest_complete_quest(AccountSession& session, int32_t quest_id);
