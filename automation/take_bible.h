#pragma once
// One pass of the escort (取经) for an account: once the last escort has arrived, the envoy
// refreshed towards the wanted one while ingots allow, then the escort started.

struct AccountSession;

void RunTakeBible(AccountSession& session);
