#include "replies/events/super_sport_replies.h"

void DispatchSuperSportReply(AccountSession& session, std::string_view action, const Json& reply) {}
