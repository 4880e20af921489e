#include "automation/qzone_login_gift.h"

#include "core/account_session.h"

void RunQzoneLoginGift(AccountSession&) {}
