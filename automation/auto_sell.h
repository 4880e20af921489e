#pragma once
// One pass of selling the production scrolls (制作卷) that the user's rules name, for an
// account. The rules (setting "制作卷过滤") map a product kind to [enabled, highest level]: the
// product type for types 1, 3, 4, 5 and 6, the job number plus 20 for a weapon of that job.

struct AccountSession;

void RunAutoSell(AccountSession& session);

// Whether some rule is switched on; without one the pass asks for nothing.
bool AnySellRuleEnabled(const AccountSession& session);
