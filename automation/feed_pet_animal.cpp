#include "automation/feed_pet_animal.h"

#include "core/account_session.h"

void RunFeedPetAnimal(AccountSession&) {}
