#pragma once
// One pass of the tower for an account.

struct AccountSession;

void RunTower(AccountSession& session);
