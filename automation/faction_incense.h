#pragma once
// One pass of the faction's incense for an account.
#include <cstdint>

struct AccountSession;

void RunFactionIncense(AccountSession& session);

// The incense kind an account may burn: the configured one from VIP 2, kind 2 also at VIP 1,
// else the plain kind 1.
int32_t IncenseKind(int32_t configured, int32_t vip_level);
