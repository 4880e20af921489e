#include "automation/hero_missions.h"

#include "core/account_session.h"

void RunHeroMissions(AccountSession&) {}
