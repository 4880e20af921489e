#include "automation/multiple_mission.h"

#include "core/account_session.h"

void RunMultipleMission(AccountSession&) {}
