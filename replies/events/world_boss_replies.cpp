#include "replies/events/world_boss_replies.h"

void DispatchWorldBossReply(AccountSession& session, std::string_view action, const Json& reply) {}
