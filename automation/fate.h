#pragma once
// One pass of fate hunting for an account.

struct AccountSession;

void RunFate(AccountSession& session);
