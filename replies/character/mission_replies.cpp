#include "replies/character/mission_replies.h"

void DispatchMissionReply(AccountSession& session, std::string_view action, const Json& reply) {}
