/*
 * Runs the periodic automation pass over all accounts. RunAutomationCycle snapshots the session
 * list and starts one fiber per account, and a shared counter counts them down. The last fiber to
 * finish calls EndPass, which re-arms the cycle timer and posts one queued pass if a request came
 * in meanwhile. Each fiber's WorkAccountInPass runs any due daily block first, then either
 * reconnects a disconnected row or refreshes the player and walks the routine table by position.
 * SessionRef is checked after every request, because any wait can remove the session.
 */
#include "automation/automation_cycle.h"

#include <memory>
#include <string>

#include "automation/multiple_mission.h"
#include "automation/world_boss.h"
#include "automation/heroes_war.h"
#include "automation/send_flower.h"
#include "automation/claim_rewards.h"
#include "automation/qzone_login_gift.h"
#include "automation/yellow_gift.h"
#include "automation/travel_event.h"
#include "automation/feed_pet_animal.h"
#include "automation/lucky_shop.h"
#include "automation/research_upgrade.h"
#include "automation/faction_incense.h"
#include "automation/worship_mars.h"
#include "automation/fate.h"
#include "automation/herb_garden.h"
#include "automation/get_peach.h"
#include "automation/zodiac.h"
#include "automation/roll_cake.h"
#include "automation/treasure_hunt.h"
#include "automation/take_bible.h"
#include "automation/rob_take_bible.h"
#include "automation/tower.h"
#include "automation/hero_missions.h"
#include "automation/super_sport.h"
#include "automation/quests.h"
#include "automation/mission_practice.h"
#include "automation/material_collection.h"
#include "automation/practice.h"
#include "automation/scheduling_timers.h"
#include "core/account_list.h"
#include "core/account_session.h"
#include "core/game_clock.h"
#include "core/main_timers.h"
#include "core/panel_refresh.h"
#include "core/session_ref.h"
#include "link/game_link.h"
#include "platform/fiber.h"
#include "platform/gbk_text.h"
#include "platform/wait_pumping.h"
#include "requests/heroes_war_requests.h"
#include "requests/multiple_mission_requests.h"
#include "requests/player_requests.h"
#include "requests/roll_cake_requests.h"
#include "requests/take_bible_requests.h"
#include "requests/tower_requests.h"
#include "requests/travel_event_requests.h"
#include "requests/world_boss_requests.h"
#include "requests/yellow_gift_requests.h"

// A function-local static, built on first call, so its order is the running order and entries can
// be replaced in place; FindCycleRoutine hands out pointers into it, which stay valid only while
// no entry is added or removed.
std::vector<CycleRoutine>& CycleRoutines() {
  // ShowAccountInfo comes last, after every automation routine of the pass has had its turn.
  static std::vector<CycleRoutine> routines = {
      {"RunMultipleMission", RunMultipleMission},
      {"RunWorldBoss", RunWorldBoss},
      {"RunHeroesWar", RunHeroesWar},
      {"RunSendFlower", RunSendFlower},
      {"RunClaimRewards", RunClaimRewards},
      {"RunQzoneLoginGift", RunQzoneLoginGift},
      {"RunYellowGift", RunYellowGift},
      {"RunTravelEvent", RunTravelEvent},
      {"RunFeedPetAnimal", RunFeedPetAnimal},
      {"RunLuckyShop", RunLuckyShop},
      {"RunResearchUpgrade", RunResearchUpgrade},
      {"RunFactionIncense", RunFactionIncense},
      {"RunWorshipMars", RunWorshipMars},
      {"RunFate", RunFate},
      {"RunHerbGarden", RunHerbGarden},
      {"RunGetPeach", RunGetPeach},
      {"RunZodiac", RunZodiac},
      {"RunRollCake", RunRollCake},
      {"RunTreasureHunt", RunTreasureHunt},
      {"RunTakeBible", RunTakeBible},
      {"RunRobTakeBible", RunRobTakeBible},
      {"RunTower", RunTower},
      {"RunHeroMissions", RunHeroMissions},
      {"RunSuperSport", RunSuperSport},
      {"RunQuests", RunQuests},
      {"RunMissionPractice", RunMissionPractice},
      {"RunMaterialCollection", RunMaterialCollection},
      {"RunPractice", RunPractice},
      {"ShowAccountInfo", [](AccountSession& session) { ShowAccountInfo(session); }},
  };
  return routines;
}

// Linear search by exact name: with duplicate names the first entry wins.
CycleRoutine* FindCycleRoutine(std::string_view name) {
  for (CycleRoutine& routine : CycleRoutines())
    if (routine.name == name) return &routine;
  return nullptr;
}

namespace {

// Used when the box holds no number of at least 1: 300000 ms.
constexpr int kDefaultPeriodMs = 5 * 60000;
constexpr int kLongestPeriodMinutes = 1440;

// g_pass_running spans a pass from its start to EndPass. g_pass_pending is a bool, so any number
// of requests during a pass collapse into one more pass.
bool g_pass_running = false;
bool g_pass_pending = false;

// True only for a live session with a player id and a socket, whose link is past the login steps
// and not offline, and whose row exists and is not disconnected; row 0 is treated as no row.
bool LinkTakesRequests(const AccountSession& session) {
  const GameConnection& c = session.connection;
  if (session.removed || c.reconnecting || c.player_id.empty()) return false;
  // Without a socket (an account taken back from hosting and started before it re-entered the
  // game) every request would be refused and the day's block lost.
  if (!c.socket) return false;
  if (c.link_state.empty() || c.link_state == "step1" || c.link_state == "step2" ||
      c.link_state == "step3" || c.link_state == "offline")
    return false;
  const int32_t row = IndexOfSession(session);
  return row != 0 && RowState(row) != kRunStateDisconnected;
}

// false once the session is gone: the block stops there.
bool RunResetBlock(AccountSession& session, const SessionRef& ref) {
  // The day's counters are restored locally before any request is sent: 15 arena challenges, both
  // gifts available, defeat counts zeroed, 10 treasure-hunt tries and hero missions not done.
  session.counters.arena_challenges_left = 15;
  session.flags.zone_gift_available = 1;
  session.flags.yellow_gift_available = 1;
  session.counters.zodiac_defeats = 0;
  session.counters.peach_defeats = 0;
  session.tower.defeats = 0;
  session.activity.treasure_hunt.tries_left = 10;
  session.flags.hero_missions_done = 0;
  using Request = int32_t (*)(AccountSession&);
  // Sent in this order, each awaited; results are ignored. The rob cool-down slot sends nothing
  // and yields 1 when no intercepts are left.
  const Request requests[] = {
      [](AccountSession& s) { return WorldBoss_get_world_boss_list(s); },
      MultipleMission_get_multiple_mission_status,
      HeroesWar_get_heroes_open_time,
      TravelEvent_get_activity_info,
      YellowGift_get_yellow_day_award,
      TakeBible_open_take_bible,
      [](AccountSession& s) {
        return s.counters.intercepts_left > 0 ? TakeBible_get_rob_take_bible_cd_time(s) : 1;
      },
      Tower_get_tower_info,
      RollCake_get_count,
  };
  for (Request request : requests) {
    request(session);
    // Each request waits for its reply, and the session can be removed during that wait.
    if (ref.Gone()) return false;
  }
  return true;
}

// Re-asks for the world boss list, multiple-mission status and heroes-war open times, stopping at
// the first check that finds the session gone.
void RunNoonBlock(AccountSession& session, const SessionRef& ref) {
  WorldBoss_get_world_boss_list(session);
  if (ref.Gone()) return;
  MultipleMission_get_multiple_mission_status(session);
  if (ref.Gone()) return;
  HeroesWar_get_heroes_open_time(session);
}

// Checked before each routine, so a routine that stops, pauses or removes its account ends the
// rest of that account's pass.
bool StillRunning(const AccountSession& session) {
  if (session.removed || IsQuitting()) return false;
  const int32_t row = IndexOfSession(session);
  return row != 0 && RowState(row) == kRunStateRunning;
}

// The running flag is cleared first, so the posted pass is not turned into another pending one.
// The period is read from the box text each time, so a changed value applies from the next arm. On
// quit, neither the timer nor a pending pass is started.
void EndPass() {
  g_pass_running = false;
  if (IsQuitting()) return;
  ArmMainTimer(MainTimerId::kCycle, CyclePeriodMs(CycleMinutesText()));
  if (g_pass_pending) {
    g_pass_pending = false;
    PostAutomationCycle();
  }
}

// The std::function is copied before the call, so replacing the table entry during the routine's
// waits does not destroy the callable that is running. An unknown name or an empty entry does
// nothing.
void RunNamedRoutine(std::string_view name, AccountSession& session) {
  CycleRoutine* routine = FindCycleRoutine(name);
  if (!routine) return;
  std::function<void(AccountSession&)> run = routine->run;
  if (run) run(session);
}

}  // namespace

// Worked values: "30" gives 1800000 ms; "0", a negative number or no number gives 300000; "2000"
// is capped to 1440 minutes, giving 86400000.
int CyclePeriodMs(std::string_view minutes_text) {
  const int32_t minutes = TextToInt32(minutes_text);
  if (minutes < 1) return kDefaultPeriodMs;
  return (minutes > kLongestPeriodMinutes ? kLongestPeriodMinutes : minutes) * 60000;
}

bool AutomationPassRunning() { return g_pass_running; }

// At most one block runs per call. For example, a first pass of the day at 13:00 finds both days
// new, runs only the reset block, and records the noon day as done because noon_day is not below
// reset_day.
void RunDueDayBlocks(AccountSession& session) {
  if (!LinkTakesRequests(session)) return;
  SessionRef ref(session);
  const int64_t now = SessionNowSeconds(session);
  const int64_t reset_day = ResetDayAt(now);
  const int64_t noon_day = NoonDayAt(now);
  if (reset_day > session.last_reset_day) {
    // Noted first: a close and reconnect during the block must neither repeat nor skip it.
    session.last_reset_day = reset_day;
    // A reset from noon on brings the day's second series of times too.
    if (noon_day >= reset_day) session.last_noon_day = noon_day;
    // The block's result is not needed: the function returns either way.
    RunResetBlock(session, ref);
    return;
  }
  if (noon_day > session.last_noon_day) {
    // Recorded before the requests, for the same reason as the reset day.
    session.last_noon_day = noon_day;
    RunNoonBlock(session, ref);
  }
}

void WorkAccountInPass(AccountSession& session) {
  if (IsQuitting() || session.removed) return;
  // Holds the session across every wait below; the row is found by the session each time.
  SessionRef ref(session);
  RunDueDayBlocks(session);
  if (ref.Gone()) return;
  // Looked up again after the day blocks, whose waits may have removed the row.
  const int32_t row = IndexOfSession(session);
  if (row == 0) return;

  // Only accounts set to reconnect on their own are handled here. Their run state is given back
  // only if the reconnect succeeds and the session survives, and the routines wait for the next
  // pass.
  if (RowState(row) == kRunStateDisconnected) {
    if (!ReconnectsOnItsOwn(session)) return;
    if (ReconnectAccount(session) && !ref.Gone()) GiveBackRunState(session);
    return;
  }

  // Rows in any state other than disconnected get this refresh and display; StillRunning below
  // keeps rows that are not running out of the routines.
  Player_get_player_info(session);
  if (ref.Gone()) return;
  Player_get_game_assistant_info(session);
  if (ref.Gone()) return;
  ShowAccountInfo(session);

  // By position with a fresh look at the row before each: a routine may stop, pause or remove
  // the account meanwhile.
  for (size_t i = 0; i < CycleRoutines().size(); ++i) {
    if (ref.Gone() || !StillRunning(session)) return;
    // Copied for the same reason as in RunNamedRoutine; the table size is re-read each iteration.
    std::function<void(AccountSession&)> run = CycleRoutines()[i].run;
    if (run) run(session);
  }
}

void RunAutomationCycle() {
  // Example: a timer tick and two posted requests during a running pass set the flag once, so
  // exactly one pass follows.
  if (g_pass_running) {
    g_pass_pending = true;
    return;
  }
  if (IsQuitting()) return;
  g_pass_running = true;
  // No tick can start a pass while this one runs; only EndPass re-arms the timer.
  StopMainTimer(MainTimerId::kCycle);

  // A copy of the shared pointers: accounts added later wait for the next pass, and removed ones
  // stay alive until their fiber returns.
  const std::vector<std::shared_ptr<AccountSession>> accounts = g_sessions;
  auto left = std::make_shared<size_t>(accounts.size());
  // Without this, an empty list would leave the timer stopped for good, since no fiber would ever
  // reach EndPass.
  if (accounts.empty()) {
    EndPass();
    return;
  }
  for (const std::shared_ptr<AccountSession>& session : accounts) {
    StartFiber([session, left] {
      if (!IsQuitting()) WorkAccountInPass(*session);
      // Every fiber decrements exactly once, whether or not it did any work.
      if (--*left == 0) EndPass();
    });
  }
}

// The hooks go through names, so they run whatever table entry currently holds each name.
void InstallAutomation() {
  g_main_timer_ticks.cycle = RunAutomationCycle;
  g_automation_hooks.world_boss = [](AccountSession& s) { RunNamedRoutine("RunWorldBoss", s); };
  g_automation_hooks.multiple_mission = [](AccountSession& s) {
    RunNamedRoutine("RunMultipleMission", s);
  };
  g_automation_hooks.heroes_war = [](AccountSession& s) { RunNamedRoutine("RunHeroesWar", s); };
}
