#pragma once
// One pass of practice (修炼) for an account.

struct AccountSession;

void RunPractice(AccountSession& session);
