#include "automation/worship_mars.h"

#include "core/account_session.h"

void RunWorshipMars(AccountSession&) {}
