#pragma once
// One pass of selling the production scrolls the user's rules name for an account.

struct AccountSession;

void RunAutoSell(AccountSession& session);
