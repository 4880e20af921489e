#pragma once
// One pass of the team dungeon (多人副本) for an account: open the panel, check that the
// account may still challenge, watch its team while it is in one, else try for about a minute
// to join an open team, then create one when the settings allow it, or close the panel for ten
// minutes when nothing is left to fight. The replies (replies/character/multiple_mission_replies.h)
// keep the flags, the lists and the countdown the pass decides from.
#include <cstdint>

struct AccountSession;

void RunMultipleMission(AccountSession& session);

// Sends a join for the first listed team that is open (state 1) and has fewer than three
// members, noting its id for the join's reply: 1 when the request went out, 0 when no team
// qualifies, -1 when the request could not be sent.
int32_t JoinFirstOpenTeam(AccountSession& session);

// Drops the teams that are not open or have exactly three members. A team counted above three
// stays listed but is never joined.
void PruneTeamList(AccountSession& session);
