#pragma once
// The automation cycle: the timer "五分时钟" and every pass over the accounts, with the routines
// a running account is worked with, in their order.
#include <cstdint>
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

// Asks for one pass over every account. Passes never overlap: a request while one runs, from
// any source and however many, gives exactly one more pass, started when the running one ends.
// A pass stops "五分时钟", starts one fiber per account listed at its start, ends when the last
// has returned, and re-arms the timer to the cycle box's period unless the program quits.
void RunAutomationCycle();
bool AutomationPassRunning();

// The timer period for the cycle box's text: its integer m (0 for no number) in minutes; below 1
// gives 5 minutes, above 1440 counts as 1440.
int CyclePeriodMs(std::string_view minutes_text);

// One account's part of a pass: its due day blocks, then by its row's state the reconnect of a
// "连接断开" row (with auto-reconnect), or the refresh and, for a "正常运行" row, every routine of
// the table in order, as long as the row still reads "正常运行" before each.
void WorkAccountInPass(AccountSession& session);

// The daily reset (first pass of a game day from 01:00 on) and the noon refresh (from 12:00
// on), each once per game day, for a session whose link can take requests now; a session whose
// link cannot gets them in the first pass after it can.
void RunDueDayBlocks(AccountSession& session);

// Makes the cycle tick, the execute timer's three activities and the second timer's posted
// passes run the routines of this folder. Called once at start-up.
void InstallAutomation();
