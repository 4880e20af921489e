#pragma once
// One pass of the team dungeon (多人副本) for an account.

struct AccountSession;

void RunMultipleMission(AccountSession& session);
