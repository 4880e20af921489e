#pragma once
// One pass of picking peaches for an account.

struct AccountSession;

void RunGetPeach(AccountSession& session);
