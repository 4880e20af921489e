#pragma once
// One pass of robbing escorts for an account.

struct AccountSession;

void RunRobTakeBible(AccountSession& session);
