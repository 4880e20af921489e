#pragma once
// One pass of the escort (取经) for an account.

struct AccountSession;

void RunTakeBible(AccountSession& session);
