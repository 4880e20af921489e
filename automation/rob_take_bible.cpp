#include "automation/rob_take_bible.h"

#include "core/account_session.h"

void RunRobTakeBible(AccountSession&) {}
