#include "replies/character/town_replies.h"

void DispatchTownReply(AccountSession& session, std::string_view action, const Json& reply) {}
