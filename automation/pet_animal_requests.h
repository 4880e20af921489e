#pragma once
// Requests of the game's pet module ("Mod_PetAnimal_Base"). Each sends one request and waits
// for its reply (core/request_routine.h): 1 when it was sent, 0 when it could not be.
#include <cstdint>

struct AccountSession;

int32_t PetAnimal_feed_pet_animal(AccountSession& session, int32_t n = 0);
