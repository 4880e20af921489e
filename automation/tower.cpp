#include "automation/tower.h"

#include "core/account_session.h"

void RunTower(AccountSession&) {}
