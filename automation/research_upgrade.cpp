#include "automation/research_upgrade.h"

#include <cstdint>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/research_requests.h"

namespace {

constexpr int32_t kMinimumPoints = 20;
constexpr int32_t kAttack = 1;
constexpr int32_t kFormation = 2;

// Upgrades, in list order, the chosen research (chosen_id not 0) or every research of the kind,
// once each, as far as the player's level and the points left allow. False when the session
// is gone.
bool UpgradeWalk(AccountSession& session, int32_t kind, int32_t chosen_id) {
  SessionRef ref(session);
  const size_t count = session.research.size();
  for (size_t k = 0; k < count; ++k) {
    if (k >= session.research.size()) return true;
    const ResearchEntry entry = session.research[k];
    const bool candidate = chosen_id != 0 ? entry.research_id == chosen_id : entry.kind == kind;
    if (!candidate || session.player.level < entry.required_level ||
        session.player.skill_points < entry.skill_cost)
      continue;
    LogAccountLine(session, 1, "升级奇术:" + entry.name);
    Research_research_upgrade(session, entry.research_id);
    if (ref.Gone()) return false;
  }
  return true;
}

}  // namespace

void RunResearchUpgrade(AccountSession& session) {
  FeatureGuard guard(session, "research_upgrade");
  if (!guard) return;
  const AccountSettings& s = session.settings;
  if (!s.auto_research || session.player.skill_points < kMinimumPoints) return;
  if (s.research_formations && !UpgradeWalk(session, kFormation, s.research_formation_id)) return;
  if (s.research_attacks) UpgradeWalk(session, kAttack, s.research_attack_id);
}
