#pragma once
// One pass of the main-line mission for an account: the stamina above the reserve is spent on one
// mission, fought fight by fight or swept (扫荡) by the server after the waiting sweep boxes were
// opened.
#include <cstdint>

struct AccountSession;

void RunMissionPractice(AccountSession& session);

// The last open mission of the player's latest town, asked of the server; 0 when the town has
// none or the request got no answer.
int32_t LastOpenMissionOfTown(AccountSession& session);
