#pragma once
// One pass of feeding the pet for an account.

struct AccountSession;

void RunFeedPetAnimal(AccountSession& session);
