#include "replies/character/role_replies.h"

void DispatchRoleReply(AccountSession& session, std::string_view action, const Json& reply) {}
