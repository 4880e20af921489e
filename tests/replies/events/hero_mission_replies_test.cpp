// The hero-mission list of a town, as the hero-mission and quest automations read it.
#include "replies/events/hero_mission_replies.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/account_session.h"

namespace {

// Flattens the stored entries into rows of id and three flags, so that a case can compare the
// whole list at once.
std::vector<std::vector<int32_t>> Missions(const AccountSession& session) {
  std::vector<std::vector<int32_t>> rows;
  for (const HeroMissionEntry& e : session.activity.hero_missions)
    rows.push_back({e.mission_id, e.first_flag, e.second_flag, e.third_flag});
  return rows;
}

TEST(HeroMissionRepliesTest, ListIsRebuiltFromGroupZero) {
  struct Case {
    const char* name;
    const char* reply;
    std::vector<std::vector<int32_t>> missions;
  } cases[] = {
      {"two entries, in order", "[[[301,1,2,1],[302,0,0,1]],0,0,0]",
       {{301, 1, 2, 1}, {302, 0, 0, 1}}},
      {"a short entry reads zeros", "[[[303,1]],0,0,0]", {{303, 1, 0, 0}}},
      {"an empty group empties it", "[[],0,0,0]", {}},
      {"three elements change nothing", "[[[304,1,1,1]],0,0]", {{9, 9, 9, 9}}},
  };
  // Each case seeds one {9,9,9,9} entry. A four-element reply rebuilds the list from group 0 in
  // order, missing entry fields read 0, and an empty group clears it. A three-element reply leaves
  // the seed in place.
  for (const Case& c : cases) {
    AccountSession session;
    session.activity.hero_missions = {{9, 9, 9, 9}};
    DispatchHeroMissionReply(session, "get_hero_mission_list", ParseJson(c.reply));
    EXPECT_EQ(Missions(session), c.missions) << c.name;
  }
}

}  // namespace
