#pragma once
// One pass of the hero missions for an account.

struct AccountSession;

void RunHeroMissions(AccountSession& session);
