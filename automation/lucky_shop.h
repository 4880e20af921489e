#pragma once
// One pass of the mysterious merchant (神秘商人) for an account: go to the merchant of the
// account's latest town, list the goods and buy each wanted good the coins pay for.
#include "platform/json.h"

struct AccountSession;
struct LuckyShopGood;

void RunLuckyShop(AccountSession& session);

// Whether the user wants the good: a ticked category of LuckyShopCategoryTable holds its item,
// or its name is one of the "|"-separated names of the extra-goods setting.
bool IsWantedShopItem(const AccountSession& session, const LuckyShopGood& good);

// The merchant's 24 categories, "1" to "24", each a list of item ids; parsed once from the
// embedded table. The settings window names the categories itself.
const Json& LuckyShopCategoryTable();
