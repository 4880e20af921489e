#include "automation/get_peach.h"

#include "core/account_session.h"

void RunGetPeach(AccountSession&) {}
