#include "automation/research_upgrade.h"

#include "core/account_session.h"

void RunResearchUpgrade(AccountSession&) {}
