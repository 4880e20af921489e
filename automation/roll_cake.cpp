#include "automation/roll_cake.h"

#include "core/account_session.h"

void RunRollCake(AccountSession&) {}
