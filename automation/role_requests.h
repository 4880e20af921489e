#pragma once
// Requests of the game's role module ("Mod_Role_Base"). Each sends one request and waits
// for its reply (core/request_routine.h): 1 when it was sent, 0 when it could not be.
#include <cstdint>
#include <optional>

struct AccountSession;

// role_id: the integer value of the player id when not given.
int32_t Role_get_role_list(AccountSession& session, std::optional<int32_t> role_id = std::nullopt);
