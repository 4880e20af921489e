#include "automation/zodiac.h"

#include "core/account_session.h"

void RunZodiac(AccountSession&) {}
