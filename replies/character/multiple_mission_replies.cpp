/*
 * Turns the team dungeon module's replies into the session's TeamDungeonState and into follow-up
 * requests. DispatchMultipleMissionReply routes each action name to its handler. The open reply
 * rebuilds the team and dungeon lists, and the notices keep those lists current. The create, join,
 * team-info, war-result and leave replies move the player through a team's life: in_team and
 * team_id are set on create or join, cleared when the team info no longer lists the player, and
 * cleared again on leaving the war. Handlers whose follow-ups wait on further replies run them in
 * a fiber, hold a SessionRef and stop as soon as the session is gone.
 */
#include "replies/character/multiple_mission_replies.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "automation/multiple_mission.h"
#include "core/account_list.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/game_clock.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "platform/fiber.h"
#include "platform/gbk_text.h"
#include "replies/open_windows.h"
#include "replies/reply_reader.h"
#include "requests/multiple_mission_requests.h"

namespace {

// An entry with at least this many elements is read as a team; the open reply tells teams from
// dungeons by length alone.
constexpr size_t kTeamEntryFields = 10;
// Exactly this many elements marks a dungeon entry in the open reply. Any other length below
// kTeamEntryFields is skipped.
constexpr size_t kDungeonEntryFields = 2;
// A war result with fewer elements is ignored, so no leave is sent for it.
constexpr size_t kWarResultFields = 7;
// The member count at which the leader starts the fight, and the count written into the list for a
// team that was dropped.
constexpr int32_t kFullTeam = 3;

TeamDungeonState& Team(AccountSession& session) { return session.activity.team; }

// A team entry as the open reply lists it and the new-team notice sends it.
std::optional<TeamDungeonEntry> ReadTeamEntry(const ReplyReader& entry) {
  // Reads id, state, key, count and name from elements 0, 6, 1, 3 and 2. The && chain stops at the
  // first failed read, and any failure drops the whole entry.
  TeamDungeonEntry team;
  if (entry.Read(0, team.id) && entry.Read(6, team.state) && entry.Read(1, team.key) &&
      entry.Read(3, team.count) && entry.Read(2, team.name))
    return team;
  return std::nullopt;
}

// Whether the session's row reads "正常运行"; a session that is not listed is not running.
bool SessionRunning(AccountSession& session) {
  // The removed test comes first, so IndexOfSession is never asked about a removed session.
  return !session.removed && IsAccountRunning(IndexOfSession(session));
}

// Asks for the war result; its reply leaves the war, whose reply asks for the cool-down. The
// chain waits three replies deep, so it runs as a routine of its own.
void WalkNotices(AccountSession& session, const Json& reply) {
  // The requests below may end the session while they wait, so the ref is checked after each
  // notice.
  SessionRef ref(session);
  // The notices sit in group 0, and each one is a group whose element 0 is its result code. A
  // malformed notice ends the walk, and the notices after it go unhandled.
  std::optional<ReplyReader> notices = ReplyReader(reply).Group(0);
  if (!notices) return;
  const size_t count = notices->Size();
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> entry = notices->Group(k);
    if (!entry) return;
    const json_object* code = entry->Number(0);
    if (!code) return;
    if (ResultCodeEquals(code, "MultipleMission.UPDATE_TEAM_INFO")) {
      MultipleMission_get_player_team_info(session);
    } else if (ResultCodeEquals(code, "MultipleMission.HAVE_WAR_RESULT")) {
      // The team is over once its result is ready, so in_team and opened are cleared before the
      // request whose reply leads on to the leave.
      Team(session).in_team = 0;
      Team(session).opened = 0;
      LogAccountLine(session, 1, "查看多人副本战斗结果");
      MultipleMission_get_war_result(session);
    } else if (ResultCodeEquals(code, "MultipleMission.START_MULTIPLE_MISSION")) {
      LogAccountLine(session, 1, "多人副本开始");
      MultipleMission_get_multiple_mission_status(session);
    } else if (ResultCodeEquals(code, "MultipleMission.STOP_MULTIPLE_MISSION")) {
      LogAccountLine(session, 1, "多人副本停止");
      MultipleMission_get_multiple_mission_status(session);
    }
    if (ref.Gone()) return;
  }
}

// Updates every listed team with this id, not only the first. An id that is not listed changes
// nothing.
void SetListedCount(AccountSession& session, int32_t team_id, int32_t count) {
  for (TeamDungeonEntry& team : Team(session).teams)
    if (team.id == team_id) team.count = count;
}

}  // namespace

// Actions that match none of these fall through and are ignored.
void DispatchMultipleMissionReply(AccountSession& session, std::string_view action,
                                  const Json& reply) {
  if (action == "check_is_can_challenge")
    return OnMultipleMission_check_is_can_challenge(session, reply);
  if (action == "create_multiple_mission_team")
    return OnMultipleMission_create_multiple_mission_team(session, reply);
  if (action == "fight_multiple_mission")
    return OnMultipleMission_fight_multiple_mission(session, reply);
  if (action == "get_multiple_mission_status")
    return OnMultipleMission_get_multiple_mission_status(session, reply);
  if (action == "get_player_cd_time") return OnMultipleMission_get_player_cd_time(session, reply);
  if (action == "get_player_team_info")
    return OnMultipleMission_get_player_team_info(session, reply);
  if (action == "get_war_result") return OnMultipleMission_get_war_result(session, reply);
  if (action == "join_multiple_mission_team")
    return OnMultipleMission_join_multiple_mission_team(session, reply);
  if (action == "leave_multiple_mission_war")
    return OnMultipleMission_leave_multiple_mission_war(session, reply);
  if (action == "notify") return OnMultipleMission_notify(session, reply);
  if (action == "notify_drop_team") return OnMultipleMission_notify_drop_team(session, reply);
  if (action == "notify_new_team") return OnMultipleMission_notify_new_team(session, reply);
  if (action == "notify_update_member_number")
    return OnMultipleMission_notify_update_member_number(session, reply);
  if (action == "open_multiple_mission")
    return OnMultipleMission_open_multiple_mission(session, reply);
}

void SortTeamList(std::vector<TeamDungeonEntry>& list, int32_t descending) {
  std::stable_sort(list.begin(), list.end(),
                   [descending](const TeamDungeonEntry& a, const TeamDungeonEntry& b) {
                     return descending ? a.key > b.key : a.key < b.key;
                   });
}

void OnMultipleMission_open_multiple_mission(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  TeamDungeonState& state = Team(session);
  // Both lists are rebuilt from scratch, so teams that vanished since the last open are dropped.
  // opened is set even when the parse below stops early.
  state.teams.clear();
  state.missions.clear();
  state.opened = 1;
  // The three groups share one collecting array: element 0 holds the teams and then the
  // dungeons, told apart by their length.
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  const size_t count = entries->Size();
  // A malformed entry stops the parse. The entries read so far are kept, but the teams are then
  // left unsorted.
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry) return;
    if (entry->Size() >= kTeamEntryFields) {
      std::optional<TeamDungeonEntry> team = ReadTeamEntry(*entry);
      if (!team) return;
      state.teams.push_back(std::move(*team));
    } else if (entry->Size() == kDungeonEntryFields) {
      std::optional<int32_t> key = entry->Int(0);
      if (!key) return;
      // Dungeon entries with a repeated key are merged. The first one creates an entry with only
      // its key set, and each further one adds 1 to that entry's count. For example, keys 5, 5 and
      // 7 give two missions, and key 5 has one more than its starting count.
      auto listed = std::find_if(state.missions.begin(), state.missions.end(),
                                 [&](const TeamDungeonEntry& m) { return m.key == *key; });
      if (listed != state.missions.end()) {
        ++listed->count;
      } else {
        TeamDungeonEntry mission;
        mission.key = *key;
        state.missions.push_back(std::move(mission));
      }
    }
  }
  // Highest key first.
  SortTeamList(state.teams, 1);
  LogAccountLine(session, 1, "进入多人副本");
}

void OnMultipleMission_get_multiple_mission_status(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  // The game clock, so that the windows are read even before the server has told its time.
  const int64_t now = SessionNowSeconds(session);
  TeamDungeonState& state = Team(session);
  // Both are zeroed first, so a reply with no open window leaves them at 0 and leaves the
  // countdown untouched.
  state.window_start = 0;
  state.window_end = 0;
  std::optional<ReplyReader> windows = r.Group(1);
  if (!windows) return;
  // FindEarliestOpenWindow fills start and end from group 1, measured against now. The team
  // dungeon countdown is set from the start only when a window is found.
  if (!FindEarliestOpenWindow(*windows, now, state.window_start, state.window_end)) return;
  SetWindowCountdown(session.countdowns[CountdownSlot::team_dungeon], state.window_start, now);
}

void OnMultipleMission_get_player_cd_time(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  // Writes the same countdown slot that the status reply fills from a window start, so whichever
  // of the two replies arrives last decides it.
  r.Read(0, session.countdowns[CountdownSlot::team_dungeon]);
}

void OnMultipleMission_check_is_can_challenge(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<int32_t> may = r.Int(0);
  if (!may) return;
  // Any nonzero value is stored as 1.
  Team(session).can_challenge = *may != 0 ? 1 : 0;
}

void OnMultipleMission_create_multiple_mission_team(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "MultipleMission.SUCCESS")) {
    LogAccountLine(session, 1, "创建队伍成功");
    Team(session).in_team = 1;
    // No reply names the new team.
    Team(session).team_id = 0;
  } else {
    LogAccountLine(session, 1, "创建队伍失败");
  }
}

void OnMultipleMission_join_multiple_mission_team(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "MultipleMission.SUCCESS")) {
    LogAccountLine(session, 1, "加入队伍成功");
    Team(session).in_team = 1;
    // joining_team_id is taken as the id of the team just joined, so it has to be set before the
    // join request goes out.
    Team(session).team_id = Team(session).joining_team_id;
    return;
  }
  if (ResultCodeEquals(code, "MultipleMission.FULL_TEAM_NUMBER"))
    LogAccountLine(session, 1, "加入队伍失败,队伍数已满");
  else if (ResultCodeEquals(code, "MultipleMission.INVALID_TEAM_ID"))
    LogAccountLine(session, 1, "加入队伍失败,无效队伍");
  else if (ResultCodeEquals(code, "MultipleMission.FULL_MEMBER"))
    LogAccountLine(session, 1, "加入队伍失败,满员了");
  else
    LogAccountLine(session, 1, "加入队伍失败");
  // Reopening the panel rebuilds the lists, so the next try picks from fresh ones.
  SessionRef ref(session);
  MultipleMission_close_multiple_mission(session);
  if (ref.Gone()) return;
  MultipleMission_open_multiple_mission(session);
  if (ref.Gone()) return;
  MultipleMission_get_player_team_info(session);
}

void OnMultipleMission_get_player_team_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  // Element 0 is the leader's player id. A value of 0 or less means there is no team, and the
  // member list is then not searched.
  std::optional<int32_t> leader = r.Int(0);
  if (!leader) return;
  std::optional<ReplyReader> members = r.Group(1);
  if (!members) return;
  TeamDungeonState& state = Team(session);
  // in_team is recomputed from the member list, so a player missing from the list counts as out of
  // the team and loses team_id below.
  state.in_team = 0;
  if (*leader > 0) {
    const size_t count = members->Size();
    for (size_t k = 0; k < count; ++k) {
      std::optional<ReplyReader> member = members->Group(k);
      // A malformed member ends the handler with in_team possibly still 0 and team_id kept.
      if (!member) return;
      std::optional<int32_t> player = member->Int(0);
      if (!player) return;
      if (IsOwnPlayerId(session, *player)) state.in_team = 1;
    }
  }
  if (!state.in_team) state.team_id = 0;
  // Only the leader starts the fight, and only once the list holds kFullTeam members. A leader
  // with 3 members sends the fight request; with 2 nothing is sent.
  if (members->Size() >= kFullTeam && IsOwnPlayerId(session, *leader))
    MultipleMission_fight_multiple_mission(session);
}

void OnMultipleMission_fight_multiple_mission(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "MultipleMission.SUCCESS"))
    LogAccountLine(session, 1, "开始多人副本战斗");
  else
    LogAccountLine(session, 1, "多人副本战斗错误");
}

void OnMultipleMission_notify(AccountSession& session, const Json& reply) {
  if (ReplyReader(reply).Size() < 1) return;
  SessionRef ref(session);
  // The walk runs in a fiber because each notice may wait on replies. The reply is captured by
  // value.
  StartFiber([ref, reply] {
    if (!ref.Gone()) WalkNotices(*ref, reply);
  });
}

void OnMultipleMission_get_war_result(AccountSession& session, const Json& reply) {
  if (ReplyReader(reply).Size() < kWarResultFields) return;
  LogAccountLine(session, 1, "多人副本战斗结束");
  // The leave carries team_id, which is still set at this point; the leave reply clears it.
  MultipleMission_leave_multiple_mission_war(session, Team(session).team_id);
}

void OnMultipleMission_leave_multiple_mission_war(AccountSession& session, const Json&) {
  TeamDungeonState& state = Team(session);
  state.in_team = 0;
  state.opened = 0;
  // The leave went out with the old id; no id outlives its team.
  state.team_id = 0;
  LogAccountLine(session, 1, "离开战场");
  // Asking for the cool-down fills the team dungeon countdown slot from its reply.
  MultipleMission_get_player_cd_time(session);
}

void OnMultipleMission_notify_drop_team(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<int32_t> dropped = r.Int(0);
  if (!dropped) return;
  const int32_t team_id = *dropped;
  // 0 is no team of ours: the player created it, or is in none.
  if (Team(session).team_id == 0 || team_id != Team(session).team_id) {
    // A team that is not ours is written into the list with the full count.
    SetListedCount(session, team_id, kFullTeam);
    return;
  }
  LogAccountLine(session, 1, "多人副本队伍解散");
  SessionRef ref(session);
  // Our own team was dropped. The war result is fetched in a fiber because that request waits on
  // its reply. The listing is marked full only after it returns, and only if the session remains.
  StartFiber([ref, team_id] {
    if (ref.Gone()) return;
    MultipleMission_get_war_result(*ref);
    if (!ref.Gone()) SetListedCount(*ref, team_id, kFullTeam);
  });
}

void OnMultipleMission_notify_new_team(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // The notice itself is the team entry, read with the same positions as in the open reply. It is
  // appended without searching for its id and the list is re-sorted.
  if (r.Size() < kTeamEntryFields) return;
  std::optional<TeamDungeonEntry> team = ReadTeamEntry(r);
  if (!team) return;
  Team(session).teams.push_back(std::move(*team));
  SortTeamList(Team(session).teams, 1);
  // A stopped or paused account only keeps its list; a pass that runs already finds the team on
  // its next try.
  if (!SessionRunning(session)) return;
  SessionRef ref(session);
  // RunMultipleMission runs in its own fiber, so this handler returns before any request it sends.
  StartFiber([ref] {
    if (!ref.Gone()) RunMultipleMission(*ref);
  });
}

void OnMultipleMission_notify_update_member_number(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  std::optional<int32_t> team_id = r.Int(0);
  std::optional<int32_t> count = r.Int(1);
  if (!team_id || !count) return;
  // For our own team, the team info is fetched first, which can start the fight once the team is
  // full. The listed count is updated afterwards, and only if the session remains.
  if (Team(session).team_id != 0 && *team_id == Team(session).team_id) {
    SessionRef ref(session);
    MultipleMission_get_player_team_info(session);
    if (ref.Gone()) return;
  }
  SetListedCount(session, *team_id, *count);
}
