#pragma once
// One pass of the heroes war (群英战) for an account.

struct AccountSession;

void RunHeroesWar(AccountSession& session);
