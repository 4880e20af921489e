/*
 * Runs one pass of the team dungeon, deciding from the flags, lists and countdown that the replies
 * keep in the session's team state. A nonzero team-dungeon countdown skips the pass. That
 * countdown holds the server's cool-down, the 10 or 5 second pacing while in a team, or the 600
 * seconds set when the panel is closed. Outside a team, the pass joins open teams for about a
 * minute. Failing that, it creates a team for a dungeon still listed or closes the panel.
 */
#include "automation/multiple_mission.h"

#include <algorithm>
#include <string_view>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/multiple_mission_requests.h"

namespace {

constexpr int kJoinTries = 60;
constexpr int kJoinPauseMs = 1000;
constexpr int32_t kInTeamCheckSeconds = 10;
constexpr int32_t kLeftTeamCheckSeconds = 5;
constexpr int32_t kClosedSeconds = 600;
constexpr int32_t kFullTeam = 3;

// Clearing `opened` makes the next pass send the open request again once the 600 seconds have run
// out.
void CloseMultipleMission(AccountSession& session, std::string_view reason) {
  LogAccountLine(session, 1, reason);
  TeamDungeonState& state = session.activity.team;
  state.opened = 0;
  state.team_id = 0;
  session.countdowns[CountdownSlot::team_dungeon] = kClosedSeconds;
  MultipleMission_close_multiple_mission(session);
}

// The key of the first dungeon listed more than twice, which is one still to be fought.
const TeamDungeonEntry* DungeonLeft(const AccountSession& session) {
  const std::vector<TeamDungeonEntry>& missions = session.activity.team.missions;
  // Takes the first entry in list order whose count exceeds 1; nullptr when none does, which leads
  // the pass to close the panel.
  auto left = std::find_if(missions.begin(), missions.end(),
                           [](const TeamDungeonEntry& m) { return m.count > 1; });
  return left == missions.end() ? nullptr : &*left;
}

}  // namespace

int32_t JoinFirstOpenTeam(AccountSession& session) {
  TeamDungeonState& state = session.activity.team;
  for (const TeamDungeonEntry& team : state.teams) {
    // The check matches PruneTeamList's rule, except that a count above three is also skipped
    // here.
    if (team.state != 1 || team.count >= kFullTeam) continue;
    // The list may be rebuilt during the wait; only the id goes with the request.
    const int32_t team_id = team.id;
    // The id is noted before the request, because the join's reply arrives during the request's
    // wait.
    state.joining_team_id = team_id;
    // The request's 0, meaning not sent, becomes -1 so the caller can tell it apart from "no team
    // qualifies".
    return MultipleMission_join_multiple_mission_team(session, team_id) ? 1 : -1;
  }
  return 0;
}

void PruneTeamList(AccountSession& session) {
  std::erase_if(session.activity.team.teams, [](const TeamDungeonEntry& team) {
    return team.state != 1 || team.count == kFullTeam;
  });
}

void RunMultipleMission(AccountSession& session) {
  FeatureGuard guard(session, "multiple_mission");
  if (!guard) return;
  SessionRef ref(session);
  TeamDungeonState& state = session.activity.team;
  int32_t& countdown = session.countdowns[CountdownSlot::team_dungeon];
  // The countdown is a reference, so the replies' changes during later waits are seen by the
  // checks below.
  if (!session.settings.auto_multiple_mission || countdown != 0) return;

  if (!state.opened) {
    MultipleMission_open_multiple_mission(session);
    if (ref.Gone()) return;
  }

  if (state.in_team) {
    MultipleMission_get_player_team_info(session);
    if (ref.Gone()) return;
    // A cool-down or window that a reply set meanwhile (the war result) outweighs the pacing.
    if (countdown == 0) countdown = state.in_team ? kInTeamCheckSeconds : kLeftTeamCheckSeconds;
    return;
  }

  if (state.opened) {
    MultipleMission_check_is_can_challenge(session);
    if (ref.Gone()) return;
    if (!state.can_challenge) {
      CloseMultipleMission(session, "关闭多人副本，无副本可进");
      return;
    }
  }

  MultipleMission_get_player_cd_time(session);
  // The cool-down reply sets the countdown, and a nonzero value ends the pass until it has run
  // out.
  if (ref.Gone() || countdown != 0) return;

  MultipleMission_get_player_team_info(session);
  if (ref.Gone()) return;

  // New teams the server announces meanwhile are appended to the list by their notice.
  for (int tries = 0; !state.in_team && tries < kJoinTries; ++tries) {
    // There are at most 60 tries with a 1 s pause after each. The loop ends as soon as a join
    // reply sets in_team; a 0, meaning no team qualifies, keeps trying, since notices may add
    // teams.
    const int32_t joined = JoinFirstOpenTeam(session);
    if (ref.Gone() || joined < 0) return;
    PruneTeamList(session);
    if (!ref.Wait(kJoinPauseMs)) return;
  }
  if (state.in_team) return;

  const TeamDungeonEntry* left = DungeonLeft(session);
  if (left) {
    // Without the setting the pass ends with the panel still open, and a later pass tries joining
    // again.
    if (session.settings.multiple_mission_create_team)
      MultipleMission_create_multiple_mission_team(session, left->key);
    return;
  }
  CloseMultipleMission(session, "多副本已经全部打完");
}
