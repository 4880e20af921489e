#pragma once
// One pass of the faction's incense for an account.

struct AccountSession;

void RunFactionIncense(AccountSession& session);
