#pragma once
// Replies of Mod_TravelEvent_Base (仙旅奇缘): the events left today and the cool-down, and the
// offered event, which is answered at once with its first answer.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchTravelEventReply(AccountSession& session, std::string_view action, const Json& reply);

void OnTravelEvent_get_activity_info(AccountSession& session, const Json& reply);
// Sends the answer and waits for its reply.
void OnTravelEvent_get_event_and_answer(AccountSession& session, const Json& reply);
void OnTravelEvent_answer_travel_event(AccountSession& session, const Json& reply);
