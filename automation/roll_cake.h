#pragma once
// One pass of the roll cake for an account.

struct AccountSession;

void RunRollCake(AccountSession& session);
