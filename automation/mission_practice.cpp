#include "automation/mission_practice.h"

#include "core/account_session.h"

void RunMissionPractice(AccountSession&) {}
