#include "replies/events/pet_animal_replies.h"

void DispatchPetAnimalReply(AccountSession& session, std::string_view action, const Json& reply) {}
