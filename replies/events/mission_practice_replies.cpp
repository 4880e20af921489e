#include "replies/events/mission_practice_replies.h"

void DispatchMissionPracticeReply(AccountSession& session, std::string_view action,
                                  const Json& reply) {}
