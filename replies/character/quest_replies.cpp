#include "replies/character/quest_replies.h"

void DispatchQuestReply(AccountSession& session, std::string_view action, const Json& reply) {}
