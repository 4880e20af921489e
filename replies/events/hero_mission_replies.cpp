/*
 * Rebuilds a town's hero mission list from group 0 of the reply, one record of id and three flags
 * per entry, in reply order.
 */
#include "replies/events/hero_mission_replies.h"

#include <vector>

#include "core/account_session.h"
#include "replies/reply_reader.h"

void DispatchHeroMissionReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_hero_mission_list") return OnHeroMission_get_hero_mission_list(session, reply);
}

void OnHeroMission_get_hero_mission_list(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  std::vector<HeroMissionEntry>& missions = session.activity.hero_missions;
  const size_t count = entries->Size();
  // Reset before reading, so a reply that fails partway leaves the failing mission partly read and
  // the later ones as zero records.
  missions.assign(count, HeroMissionEntry{});
  for (size_t i = 0; i < count; ++i) {
    std::optional<ReplyReader> entry = entries->Group(i);
    if (!entry) return;
    HeroMissionEntry& mission = missions[i];
    if (!(entry->Read(0, mission.mission_id) && entry->Read(1, mission.first_flag) &&
          entry->Read(2, mission.second_flag) && entry->Read(3, mission.third_flag)))
      return;
  }
}
