#pragma once
// One pass of collecting the materials of the user's production reels for an account: for each
// enabled reel of the "材料收集" list ([[reel id, enabled, crafts], ...]) the materials that fall
// short of the wanted crafts are fought for in the missions that drop them.

struct AccountSession;

void RunMaterialCollection(AccountSession& session);

// Whether some element of the list is a reel to collect for (three values or more, the second
// true).
bool AnyMaterialEnabled(const AccountSession& session);
