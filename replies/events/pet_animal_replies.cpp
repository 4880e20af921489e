/*
 * Stores the pet's feedings left from either reply: index 6 of a feed reply of at least 8 entries,
 * and index 4 of an info reply of at least 5 entries.
 */
#include "replies/events/pet_animal_replies.h"

#include "core/account_session.h"
#include "replies/reply_reader.h"

void DispatchPetAnimalReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "feed_pet_animal") return OnPetAnimal_feed_pet_animal(session, reply);
  if (action == "pet_animal_info") return OnPetAnimal_pet_animal_info(session, reply);
}

void OnPetAnimal_feed_pet_animal(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 8) return;
  r.Read(6, session.counters.pet_feeds_left);
}

void OnPetAnimal_pet_animal_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 5) return;
  r.Read(4, session.counters.pet_feeds_left);
}
