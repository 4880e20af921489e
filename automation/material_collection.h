#pragma once
// One pass of collecting the reels' materials for an account.

struct AccountSession;

void RunMaterialCollection(AccountSession& session);
