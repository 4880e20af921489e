/*
 * Empties a session's per-login lists and restores its daily starting values, and matches a
 * reply's player id against the session's own.
 */
#include "core/account_session.h"

#include "platform/gbk_text.h"

void ResetSessionLists(AccountSession& s) {
  s.roles.clear();
  s.pack_items.clear();
  s.equipment.clear();
  s.research.clear();
  s.arena_opponents.clear();
  s.farmlands.clear();
  s.partners.clear();
  s.friends.clear();
  s.quests.clear();
  s.available_quests.clear();

  s.activity.sections.clear();
  s.activity.hero_missions.clear();
  s.activity.flower_ranking.clear();
  s.activity.lucky_shop_goods.clear();
  s.activity.temp_fates.clear();
  s.activity.team.teams.clear();
  s.activity.team.missions.clear();
  s.activity.escorts.clear();

  // These are set after the clears. Every other counter, flag and countdown keeps its value.
  s.counters.arena_challenges_left = 15;
  s.counters.intercepts_left = 4;
  s.flags.zone_gift_available = 1;
  s.flags.yellow_gift_available = 1;
  s.activity.treasure_hunt.tries_left = 10;
}

bool IsOwnPlayerId(const AccountSession& session, int64_t player_id) {
  const std::string& own = session.connection.player_id;
  return !own.empty() && player_id == TextToInt32(own);
}
