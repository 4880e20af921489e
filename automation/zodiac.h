#pragma once
// One pass of the zodiac for an account.

struct AccountSession;

void RunZodiac(AccountSession& session);
