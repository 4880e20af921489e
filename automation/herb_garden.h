#pragma once
// One pass of the herb garden (药田) for an account.

struct AccountSession;

void RunHerbGarden(AccountSession& session);
