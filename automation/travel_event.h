#pragma once
// One pass of the travel events (仙旅奇缘) for an account.

struct AccountSession;

void RunTravelEvent(AccountSession& session);
