#pragma once
// One pass of research upgrades (奇术) for an account: the formations, then the attacks, as the
// settings choose, each upgraded at most once while level and skill points (阅历) allow.

struct AccountSession;

void RunResearchUpgrade(AccountSession& session);
