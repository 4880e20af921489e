#pragma once
// One pass of the quests for an account.

struct AccountSession;

void RunQuests(AccountSession& session);
