#pragma once
// One pass of the rewards that wait to be claimed for an account.

struct AccountSession;

void RunClaimRewards(AccountSession& session);
