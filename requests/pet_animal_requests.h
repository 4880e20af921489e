#pragma once
// Requests of the game's pet module ("Mod_PetAnimal_Base"): each sends one request, waits
// for its reply (core/request_routine.h) and returns 1 when sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t PetAnimal_feed_pet_animal(AccountSession& session, int32_t n = 0);
