#pragma once
// The automation cycle: the timer "五分时钟" and every pass over the accounts, with the routines
// a running account is worked with, in their order.
#include <functional>
#include <string_view>
#include <vector>

struct AccountSession;

struct CycleRoutine {
  std::string_view name;
  std::function<void(AccountSession&)> run;
};

// The 28 automation routines by name in the cycle's order, then ShowAccountInfo. The execute
// timer takes its three routines (team dungeon, world boss, heroes war) from here too; tests
// replace entries to record the calls.
std::vector<CycleRoutine>& CycleRoutines();
// The entry of that name; nullptr when there is none.
CycleRoutine* FindCycleRoutine(std::string_view name);
