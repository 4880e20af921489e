#include "automation/quests.h"

#include "core/account_session.h"

void RunQuests(AccountSession&) {}
