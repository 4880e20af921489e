#include "automation/claim_rewards.h"

#include "core/account_session.h"

void RunClaimRewards(AccountSession&) {}
