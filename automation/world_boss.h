#pragma once
// One pass of the world boss for an account.

struct AccountSession;

void RunWorldBoss(AccountSession& session);
