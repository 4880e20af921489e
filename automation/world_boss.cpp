#include "automation/world_boss.h"

#include "core/account_session.h"

void RunWorldBoss(AccountSession&) {}
