#include "automation/auto_sell.h"

#include "core/account_session.h"

void RunAutoSell(AccountSession&) {}
