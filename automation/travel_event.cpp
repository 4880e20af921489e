#include "automation/travel_event.h"

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "requests/travel_event_requests.h"

// The event's reply answers it; the travel cool-down is the server's to enforce.
void RunTravelEvent(AccountSession& session) {
  FeatureGuard guard(session, "travel_event");
  if (!guard) return;
  if (!session.settings.auto_travel_event || session.counters.travel_events_left <= 0) return;
  TravelEvent_get_event_and_answer(session);
}
