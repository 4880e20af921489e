#pragma once
// One pass of the day's flowers for an account.

struct AccountSession;

void RunSendFlower(AccountSession& session);
