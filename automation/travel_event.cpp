#include "automation/travel_event.h"

#include "core/account_session.h"

void RunTravelEvent(AccountSession&) {}
