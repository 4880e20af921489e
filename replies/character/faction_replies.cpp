#include "replies/character/faction_replies.h"

void DispatchFactionReply(AccountSession& session, std::string_view action, const Json& reply) {}
