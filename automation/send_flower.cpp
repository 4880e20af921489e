#include "automation/send_flower.h"

#include "core/account_session.h"

void RunSendFlower(AccountSession&) {}
