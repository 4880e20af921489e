#include "automation/yellow_gift.h"

#include "core/account_session.h"

void RunYellowGift(AccountSession&) {}
