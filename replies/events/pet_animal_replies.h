#pragma once
// Replies of Mod_PetAnimal_Base: the pet (龙王) and its feedings left.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchPetAnimalReply(AccountSession& session, std::string_view action, const Json& reply);

void OnPetAnimal_feed_pet_animal(AccountSession& session, const Json& reply);
void OnPetAnimal_pet_animal_info(AccountSession& session, const Json& reply);
