#include "replies/character/research_replies.h"

void DispatchResearchReply(AccountSession& session, std::string_view action, const Json& reply) {}
