#include "automation/treasure_hunt.h"

#include "core/account_session.h"

void RunTreasureHunt(AccountSession&) {}
