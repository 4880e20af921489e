#pragma once
// One pass of research upgrades (奇术) for an account.

struct AccountSession;

void RunResearchUpgrade(AccountSession& session);
