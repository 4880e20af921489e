#pragma once
// One pass of the arena (竞技场) for an account.

struct AccountSession;

void RunSuperSport(AccountSession& session);
