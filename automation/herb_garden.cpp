#include "automation/herb_garden.h"

#include "core/account_session.h"

void RunHerbGarden(AccountSession&) {}
