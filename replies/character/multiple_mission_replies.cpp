#include "replies/character/multiple_mission_replies.h"

void DispatchMultipleMissionReply(AccountSession& session, std::string_view action,
                                  const Json& reply) {}
