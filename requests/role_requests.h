#pragma once
// Requests of the game's role module ("Mod_Role_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>
#include <optional>

struct AccountSession;

// role_id: the integer value of the player id when not given.
int32_t Role_get_role_list(AccountSession& session, std::optional<int32_t> role_id = std::nullopt);
