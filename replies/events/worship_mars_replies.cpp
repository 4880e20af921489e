#include "replies/events/worship_mars_replies.h"

void DispatchWorshipMarsReply(AccountSession& session, std::string_view action, const Json& reply) {
}
