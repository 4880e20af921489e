#pragma once
// One pass of worshipping Mars for an account.

struct AccountSession;

void RunWorshipMars(AccountSession& session);
