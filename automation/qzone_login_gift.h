#pragma once
// One pass of the QQ space login gift for an account.

struct AccountSession;

void RunQzoneLoginGift(AccountSession& session);
