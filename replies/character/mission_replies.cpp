/*
 * Handles mission-module replies. The section list rebuilds activity.sections, entering sets or
 * clears activity.in_mission, and fight, rank, box and pickup results become log lines. Mission
 * names come from column 7 of the missions table. An entry refused with code 17 starts a fiber
 * that asks for the player's info again. The fiber holds the session through a SessionRef, so the
 * request is skipped if the session is gone by the time it runs.
 */
#include "replies/character/mission_replies.h"

#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/game_data.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "platform/fiber.h"
#include "replies/reply_reader.h"
#include "requests/player_requests.h"

namespace {

// The enter reply compares this number itself, not a code of the table.
constexpr double kLessPower = 17;

// Column 7 of the mission's row: as text when it is a string, otherwise as its integer value in
// decimal.
std::string MissionName(int32_t mission_id) {
  const Json name = g_game_data.missions.Member(std::to_string(mission_id)).At(7);
  if (json_object_is_type(name.get(), json_type_string)) return JsonToText(name.get());
  return std::to_string(JsonToInt64(name.get()));
}

// Rounded toward minus infinity, whatever the sign.
int64_t FloorDiv(int64_t a, int64_t b) {
  // C++ division truncates, so -7 / 2 gives -3 with remainder -1; the signs differ, so the result
  // becomes -4, while 7 / 2 stays 3.
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

// Actions not listed are ignored.
void DispatchMissionReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_sections") return OnMission_get_sections(session, reply);
  if (action == "enter_mission") return OnMission_enter_mission(session, reply);
  if (action == "fight_monster") return OnMission_fight_monster(session, reply);
  if (action == "rank_mission") return OnMission_rank_mission(session, reply);
  if (action == "open_box") return OnMission_open_box(session, reply);
  if (action == "pickup_award") return OnMission_pickup_award(session, reply);
}

void OnMission_get_sections(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  std::vector<SectionEntry>& sections = session.activity.sections;
  const size_t count = entries->Size();
  sections.assign(count, SectionEntry{});
  for (size_t i = 0; i < count; ++i) {
    std::optional<ReplyReader> entry = entries->Group(i);
    if (!entry) return;
    // Entries of fewer than four fields stay default records in their place; an entry that is not
    // a group stops the fill.
    if (entry->Size() < 4) continue;
    SectionEntry& section = sections[i];
    if (!(entry->Read(0, section.mission_id) && entry->Read(1, section.status) &&
          entry->Read(2, section.value_3) && entry->Read(3, section.value_4)))
      return;
  }
}

void OnMission_enter_mission(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 6) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "Mission.SUCCESS")) {
    // in_mission is set before the id is read, so a success whose id cannot be read still counts
    // as inside.
    session.activity.in_mission = 1;
    std::optional<int32_t> mission_id = r.Int(1);
    if (!mission_id) return;
    LogAccountLine(session, 1, "进入副本成功:" + MissionName(*mission_id));
    return;
  }
  // Any other code clears in_mission, and the code is then compared with 17 as a plain number.
  session.activity.in_mission = 0;
  if (!JsonNumbersEqual(JsonToDouble(code), kLessPower)) {
    LogAccountLine(session, 1, "进入副本失败");
    return;
  }
  LogAccountLine(session, 1, "体力不支，无法进入副本");
  // The info request runs in a fiber of its own started from here; ref.Gone() is checked before
  // the session is touched.
  StartFiber([ref = SessionRef(session)] {
    if (!ref.Gone()) Player_get_player_info(*ref);
  });
}

void OnMission_fight_monster(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  // The result code is the third element from the end, e.g. element 2 of a five-element reply.
  const json_object* result = r.Number(r.Size() - 3);
  if (!result) return;
  LogAccountLine(session, 1, ResultCodeEquals(result, "Mission.SUCCESS") ? "战斗胜利" : "战斗失败");
}

void OnMission_rank_mission(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 9) return;
  std::optional<int64_t> rating = r.Int64(2);
  std::optional<int64_t> experience = r.Int64(5);
  std::optional<int64_t> skill = r.Int64(6);
  if (!rating || !experience || !skill) return;
  // Stars are 16 minus the rating at element 2, e.g. rating 13 logs 3星.
  LogAccountLine(session, 1,
                 "通关完成," + std::to_string(16 - *rating) + "星;经验+" +
                     std::to_string(*experience) + ";阅历+" + std::to_string(*skill) + ";");
}

void OnMission_open_box(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  std::optional<int64_t> ingot_base = r.Int64(0);
  std::optional<int64_t> coins = r.Int64(1);
  if (!ingot_base || !coins) return;
  std::optional<int64_t> blessing = r.Int64(3);
  if (!blessing) return;
  // The base divided by 0.8, rounded down.
  const int64_t ingots = FloorDiv(*ingot_base * 5, 4);
  std::string text;
  if (ingots > 0) text += "元宝+" + std::to_string(ingots) + ";";
  text += "铜钱+" + std::to_string(*coins) + ";";
  // Element 2 is skipped. The blessing prints as a percentage only when positive, while coins
  // print even at 0.
  if (*blessing > 0) text += "祝福+" + std::to_string(*blessing) + "%;";
  LogAccountLine(session, 1, text);
}

void OnMission_pickup_award(AccountSession& session, const Json& reply) {
  // in_mission is cleared before any size check, so even a malformed pickup reply ends the mission
  // state.
  session.activity.in_mission = 0;
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "Mission.PICKUP_SUCCESS")) {
    LogAccountLine(session, 1, "成功捡起！");
  } else if (ResultCodeEquals(code, "Mission.PICKUP_FAILED")) {
    LogAccountLine(session, 1, "捡起失败！是否满包？");
  } else if (ResultCodeEquals(code, "Mission.REPICKUP")) {
    LogAccountLine(session, 1, "捡起失败，重捡！");
  } else {
    LogAccountLine(session, 1, "捡起失败！");
  }
}
