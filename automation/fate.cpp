#include "automation/fate.h"

#include "core/account_session.h"

void RunFate(AccountSession&) {}
