#pragma once
// One pass of the mysterious merchant (神秘商人) for an account.

struct AccountSession;

void RunLuckyShop(AccountSession& session);
