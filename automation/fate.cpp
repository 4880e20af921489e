#include "automation/fate.h"

#include <cstddef>

#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/session_ref.h"
#include "requests/fate_requests.h"

namespace {

// Temporary fates of this value or less are sold; better ones stay in the temporary bag.
constexpr int32_t kHighestSoldValue = 9;

}  // namespace

void RunFate(AccountSession& session) {
  FeatureGuard guard(session, "fate");
  if (!guard) return;
  if (!session.settings.auto_fate_hunt || session.counters.fate_hunts_left <= 0) return;
  SessionRef ref(session);
  Fate_get_fate_npc(session);
  if (ref.Gone() || session.counters.fate_hunts_left <= 0) return;
  // Until an NPC list has arrived the flag is 0, which names no NPC; the first is always there.
  const int32_t npc = session.activity.fate_npc_flag < 1 ? 1 : session.activity.fate_npc_flag;
  Fate_appoint_fate_npc(session, npc);
  if (ref.Gone()) return;
  Fate_get_temp_fate(session);
  if (ref.Gone()) return;
  const size_t count = session.activity.temp_fates.size();
  for (size_t i = 0; i < count; ++i) {
    if (i >= session.activity.temp_fates.size()) return;
    const TempFate fate = session.activity.temp_fates[i];
    if (fate.value_16 > kHighestSoldValue) continue;
    Fate_sale_temp_fate(session, fate.value);
    if (ref.Gone()) return;
  }
}
