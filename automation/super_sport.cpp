#include "automation/super_sport.h"

#include "core/account_session.h"

void RunSuperSport(AccountSession&) {}
