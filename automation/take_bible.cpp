#include "automation/take_bible.h"

#include "core/account_session.h"

void RunTakeBible(AccountSession&) {}
