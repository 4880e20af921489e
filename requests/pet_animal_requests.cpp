/*
 * Wraps the pet feeding action in one RunRequest call, passing n through unchanged.
 */
#include "requests/pet_animal_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_PetAnimal_Base";

}  // namespace

int32_t PetAnimal_feed_pet_animal(AccountSession& session, int32_t n) {
  return RunRequest(session, kModule, "feed_pet_animal", RequestArgs({n}));
}
