#include "replies/events/heroes_war_replies.h"

void DispatchHeroesWarReply(AccountSession& session, std::string_view action, const Json& reply) {}
