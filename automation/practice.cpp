#include "automation/practice.h"

#include "core/account_session.h"

void RunPractice(AccountSession&) {}
