#include "automation/herb_garden.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/farm_requests.h"
#include "requests/player_requests.h"
#include "requests/town_helpers.h"

namespace {

constexpr int32_t kMoneyTree = 3;
constexpr int32_t kExperienceTree = 2;
// What every refresh of a seed asks for, whatever the tree.
constexpr int32_t kRefreshArgument = 2;
constexpr int kMaxRefreshes = 5;
// Money trees planted on one land in one pass, however much dew the counter claims.
constexpr int32_t kMaxMoneyTreesPerLand = 50;

// Takes a seed of the kind and refreshes it while its quality is below the wanted one. false when
// the session is gone.
bool TakeSeed(AccountSession& session, const SessionRef& ref, int32_t kind, int32_t quality) {
  Farm_get_herbs_seed(session, kind);
  if (ref.Gone()) return false;
  if (quality <= 1) return true;
  for (int i = 0; i < kMaxRefreshes && session.activity.herb_seed[0] < quality; ++i) {
    const int32_t sent = Farm_refresh_herbs_seed(session, kRefreshArgument);
    if (ref.Gone()) return false;
    if (!sent) break;
  }
  return true;
}

// The role for the experience tree, 0 when the pass ends here.
int32_t ExperienceTreePartner(AccountSession& session) {
  const AccountSettings& settings = session.settings;
  int32_t role = settings.exp_tree_partner;
  if (role <= 0) return PickTreePartner(session, 0);
  if (IsPartnerBelowPlayerLevel(session, role)) return role;
  role = settings.exp_tree_partner_2;
  if (role <= 0) return PickTreePartner(session, 0);
  return IsPartnerBelowPlayerLevel(session, role) ? role : 0;
}

// One walk over the lands: money trees, then an experience tree, on every free land. The lands
// it planted go to `planted_lands`: they are busy, whatever a list rebuilt meanwhile says.
void PlantFreeLands(AccountSession& session, const SessionRef& ref,
                    std::vector<int32_t>& planted_lands) {
  const size_t count = session.farmlands.size();
  // After every wait: still there, and the land still listed; its id is read again by index.
  int32_t land_id = 0;
  auto land_still_there = [&](size_t i) {
    if (ref.Gone() || i >= session.farmlands.size()) return false;
    land_id = session.farmlands[i].land_id;
    return true;
  };
  auto plant = [&](int32_t role, int32_t kind) {
    if (!Farm_plant_herbs(session, land_id, role, kind)) return;
    if (std::find(planted_lands.begin(), planted_lands.end(), land_id) == planted_lands.end())
      planted_lands.push_back(land_id);
  };
  for (size_t i = 0; i < count; ++i) {
    if (i >= session.farmlands.size()) return;
    if (session.farmlands[i].seconds_left != 0) continue;
    land_id = session.farmlands[i].land_id;
    if (std::find(planted_lands.begin(), planted_lands.end(), land_id) != planted_lands.end())
      continue;

    if (session.counters.herb_dew > 0) {
      int32_t role = session.settings.money_tree_partner;
      if (role <= 0) role = PickTreePartner(session, 1);
      const int32_t trees = std::min(session.counters.herb_dew, kMaxMoneyTreesPerLand);
      for (int32_t t = 0; t < trees; ++t) {
        if (!TakeSeed(session, ref, kMoneyTree, session.settings.money_tree_seed_quality)) return;
        if (!land_still_there(i)) return;
        plant(role, kMoneyTree);
        if (!land_still_there(i)) return;
        // A refusal for want of dew ends this land's money trees; no harvest follows it.
        if (session.counters.herb_dew == 0) break;
        Farm_harvest(session, land_id);
        if (!land_still_there(i)) return;
        if (session.counters.herb_dew == 0) break;
      }
      Player_get_game_assistant_info(session);
      if (!land_still_there(i)) return;
    }

    if (!TakeSeed(session, ref, kExperienceTree, session.settings.exp_tree_seed_quality)) return;
    if (!land_still_there(i)) return;
    const int32_t role = ExperienceTreePartner(session);
    if (role <= 0) return;
    plant(role, kExperienceTree);
    if (!land_still_there(i)) return;
    Farm_harvest(session, land_id);
    if (ref.Gone()) return;
  }
}

}  // namespace

int32_t PickTreePartner(AccountSession& session, int32_t any_level) {
  SortPartnersByLevel(session.roles, 1);
  for (const RoleEntry& role : session.roles) {
    if (role.role_id == session.player.main_role_id) continue;
    if (any_level || role.level < session.player.level) return role.role_id;
  }
  return 0;
}

int32_t IsPartnerBelowPlayerLevel(const AccountSession& session, int32_t role_id) {
  for (const RoleEntry& role : session.roles)
    if (role.role_id == role_id) return role.level < session.player.level ? 1 : 0;
  return 0;
}

void RunHerbGarden(AccountSession& session) {
  FeatureGuard guard(session, "herb_garden");
  if (!guard) return;
  if (!session.settings.auto_herb_garden) return;
  SessionRef ref(session);
  std::vector<int32_t> planted_lands;
  PlantFreeLands(session, ref, planted_lands);
  // Only the server knows how long each tree grows: without its list every planted land would
  // still read free, and the next pass would plant it again.
  if (!planted_lands.empty() && !ref.Gone()) Farm_get_farmlandinfo_list(session);
}
