#include "automation/faction_incense.h"

#include "core/account_session.h"

void RunFactionIncense(AccountSession&) {}
