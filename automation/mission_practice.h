#pragma once
// One pass of the main-line mission sweep for an account.

struct AccountSession;

void RunMissionPractice(AccountSession& session);
