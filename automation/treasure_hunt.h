#pragma once
// One pass of the treasure hunt for an account.

struct AccountSession;

void RunTreasureHunt(AccountSession& session);
