/*
 * Turns herb-garden replies into session state and log lines. The land list rebuilds
 * session.farmlands, and the two seed handlers fill activity.herb_seed. A planting result finds
 * its land by id and records the seed name on it. A harvest result later finds the land by that
 * recorded name and sets its remaining seconds, so only lands named by a plant reply since the
 * list was last rebuilt can match. A refusal for lack of dew zeroes counters.herb_dew.
 */
#include "replies/character/farm_replies.h"

#include <array>
#include <string>
#include <vector>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

namespace {

constexpr char kSuccess[] = "Farm.SUCCESS";
constexpr char kNoDew[] = "Farm.NO_ENOUGHT_COIN_TREE_COUNT";

// Reads by reply index, with seconds_left taken from index 7 between indexes 8 and 9. The first
// failed read stops the chain and returns false, leaving the later fields as they were.
bool ReadLand(const ReplyReader& e, FarmlandEntry& land) {
  return e.Read(0, land.land_id) && e.Read(1, land.field_1) && e.Read(2, land.field_2) &&
         e.Read(8, land.field_8) && e.Read(7, land.seconds_left) && e.Read(9, land.field_9) &&
         e.Read(10, land.field_10) && e.Read(11, land.field_11) && e.Read(12, land.field_12);
}

// Frames a seed name for the log, e.g. x becomes [x].
std::string Bracketed(const std::string& name) { return "[" + name + "]"; }

}  // namespace

// Actions not listed here, and the listed ones without a handler, are ignored.
void DispatchFarmReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "check_role_state") return;
  if (action == "get_farmlandinfo_list") return OnFarm_get_farmlandinfo_list(session, reply);
  if (action == "get_herbs_seed") return OnFarm_get_herbs_seed(session, reply);
  if (action == "get_player_roleinfo_list") return;
  if (action == "get_simple_farmlandinfo") return;
  if (action == "harvest") return OnFarm_harvest(session, reply);
  if (action == "plant_herbs") return OnFarm_plant_herbs(session, reply);
  if (action == "refresh_herbs_seed") return OnFarm_refresh_herbs_seed(session, reply);
}

// Element 1 is required but never read.
void OnFarm_get_farmlandinfo_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  std::vector<FarmlandEntry>& lands = session.farmlands;
  const size_t count = entries->Size();
  // The list is sized to the reply's count before the fill. A malformed entry then stops the fill,
  // leaving it and every later land as default records, while the length stays right.
  lands.assign(count, FarmlandEntry{});
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry || !ReadLand(*entry, lands[k])) return;
  }
}

void OnFarm_get_herbs_seed(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 3) return;
  std::array<int32_t, 3>& seed = session.activity.herb_seed;
  // The chain stops at the first failed read, so the seed array can be left partly updated; the
  // chain's result is discarded.
  r.Read(0, seed[0]) && r.Read(1, seed[1]) && r.Read(2, seed[2]);
}

void OnFarm_refresh_herbs_seed(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // Needs the code plus three seed values. A refused code logs the failure and keeps the old seed.
  if (r.Size() < 4) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (!ResultCodeEquals(code, kSuccess)) {
    LogAccountLine(session, 1, "树种品质刷新失败！");
    return;
  }
  std::array<int32_t, 3>& seed = session.activity.herb_seed;
  // If a seed value fails to read, no success line is logged, though the earlier values may
  // already be overwritten.
  if (!(r.Read(1, seed[0]) && r.Read(2, seed[1]) && r.Read(3, seed[2]))) return;
  LogAccountLine(session, 1, "树种品质刷新成功！");
}

void OnFarm_plant_herbs(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // At least 13 elements are required, but only the code, the land id at 1 and the seed name at 4
  // are read.
  if (r.Size() < 13) return;
  const json_object* code = r.Number(0);
  std::optional<std::string> name = r.Text(4);
  if (!code || !name) return;
  if (ResultCodeEquals(code, kSuccess)) {
    // The success line is logged before the land id is checked, so it appears even when no land
    // matches.
    LogAccountLine(session, 1, Bracketed(*name) + "种植成功！");
    std::optional<int32_t> land_id = r.Int(1);
    if (!land_id) return;
    for (FarmlandEntry& land : session.farmlands) {
      // Only the first land with this id takes the name.
      if (land.land_id != *land_id) continue;
      land.planted_name = *name;
      return;
    }
  } else if (ResultCodeEquals(code, kNoDew)) {
    LogAccountLine(session, 1, Bracketed(*name) + "种植失败，仙露不足");
    // Zeroing herb_dew records that no dew is left; a harvest refused for the same code does the
    // same.
    session.counters.herb_dew = 0;
  } else {
    // Other codes are logged with their integer value, e.g. code 3 for seed x logs [x]种植失败3.
    LogAccountLine(session, 1,
                   Bracketed(*name) + "种植失败" + std::to_string(JsonToInt32(code)));
  }
}

void OnFarm_harvest(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 9) return;
  const json_object* code = r.Number(0);
  std::optional<std::string> name = r.Text(1);
  if (!code || !name) return;
  if (ResultCodeEquals(code, kSuccess)) {
    LogAccountLine(session, 1, Bracketed(*name) + "收割成功！");
    // No land is named by an empty name: it would match any land planted since the last list.
    if (name->empty()) return;
    // The harvest reply carries the name at index 1 and the new countdown at index 6.
    std::optional<int32_t> seconds = r.Int(6);
    if (!seconds) return;
    for (FarmlandEntry& land : session.farmlands) {
      // The first land whose recorded name equals the harvested one gets the countdown. Two lands
      // planted with the same seed are told apart only by their order in the list.
      if (land.planted_name != *name) continue;
      land.seconds_left = *seconds;
      return;
    }
  } else if (ResultCodeEquals(code, kNoDew)) {
    // A dew refusal here logs nothing, unlike the same refusal when planting.
    session.counters.herb_dew = 0;
  } else {
    LogAccountLine(session, 1,
                   Bracketed(*name) + "收割失败" + std::to_string(JsonToInt32(code)));
  }
}
