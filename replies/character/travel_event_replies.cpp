#include "replies/character/travel_event_replies.h"

void DispatchTravelEventReply(AccountSession& session, std::string_view action, const Json& reply) {
}
