/*
 * Wraps the travel event actions, each one RunRequest call under kModule with default options.
 * Answering needs both an event id and an answer id. These wrappers keep neither from the fetch,
 * so callers supply both.
 */
#include "requests/travel_event_requests.h"

#include "core/account_session.h"
#include "core/request_routine.h"

namespace {

constexpr char kModule[] = "Mod_TravelEvent_Base";

}  // namespace

int32_t TravelEvent_get_activity_info(AccountSession& session) {
  return RunRequest(session, kModule, "get_activity_info", RequestArgs({}));
}

int32_t TravelEvent_get_event_and_answer(AccountSession& session) {
  return RunRequest(session, kModule, "get_event_and_answer", RequestArgs({}));
}

int32_t TravelEvent_answer_travel_event(AccountSession& session, int32_t event_id,
                                        int32_t answer_id) {
  return RunRequest(session, kModule, "answer_travel_event", RequestArgs({event_id, answer_id}));
}
