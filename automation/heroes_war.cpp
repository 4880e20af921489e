#include "automation/heroes_war.h"

#include "core/account_session.h"

void RunHeroesWar(AccountSession&) {}
