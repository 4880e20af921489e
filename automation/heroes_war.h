#pragma once
// One pass of the heroes war (群英战) for an account: enter the battlefield, buy morale up to the
// configured level, and join once the war cool-down is over; outside a war window it asks for
// the next window instead of joining.

struct AccountSession;

void RunHeroesWar(AccountSession& session);
