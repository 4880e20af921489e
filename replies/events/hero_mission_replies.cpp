#include "replies/events/hero_mission_replies.h"

void DispatchHeroMissionReply(AccountSession& session, std::string_view action, const Json& reply) {
}
