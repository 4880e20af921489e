#include "replies/character/deploy_replies.h"

void DispatchDeployReply(AccountSession& session, std::string_view action, const Json& reply) {}
