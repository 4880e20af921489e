#include "automation/lucky_shop.h"

#include "core/account_session.h"

void RunLuckyShop(AccountSession&) {}
