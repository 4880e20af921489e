#pragma once
// One pass of the yellow-diamond gift for an account.

struct AccountSession;

void RunYellowGift(AccountSession& session);
