#include "automation/material_collection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "automation/mission_fight.h"
#include "automation/mission_lookups.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/game_data.h"
#include "core/session_ref.h"
#include "requests/item_requests.h"
#include "requests/mission_requests.h"

namespace {

constexpr int32_t kMinimumPower = 5;
constexpr int32_t kCollectedItemType = 10003;
// A full stamina bar of 200 at 5 a fight. A mission that cannot be entered spends nothing and
// brings nothing, and would be fought again without end.
constexpr int kMaxFightsPerMaterial = 40;

struct WantedReel {
  int32_t reel_id = 0;
  int32_t crafts = 0;
};

bool IsNumber(const Json& v) {
  const json_type type = json_object_get_type(v.get());
  return type == json_type_int || type == json_type_double;
}

bool IsTrue(const Json& v) {
  return json_object_get_type(v.get()) == json_type_boolean && json_object_get_boolean(v.get());
}

// The element as a reel to collect for; nullopt for a short, disabled or malformed one.
std::optional<WantedReel> ReadWantedReel(const Json& element) {
  if (element.Size() < 3 || !IsTrue(element.At(1))) return std::nullopt;
  const Json reel = element.At(0);
  const Json crafts = element.At(2);
  if (!IsNumber(reel) || !IsNumber(crafts)) return std::nullopt;
  return WantedReel{JsonToInt32(reel.get()), JsonToInt32(crafts.get())};
}

// The material's item type from the "Items" table; nullopt when the table lacks the item.
std::optional<int32_t> ItemType(int32_t item_id) {
  const Json row = g_game_data.items.Member(std::to_string(item_id));
  if (!row) return std::nullopt;
  return JsonToInt32(row.At(1).get());
}

bool FallsShort(const ReelMaterial& material, int32_t crafts) {
  return int64_t{material.held} < int64_t{material.per_craft} * crafts;
}

const ReelMaterial* FindMaterial(const AccountSession& session, int32_t item_id) {
  for (const ReelMaterial& material : session.activity.facture_reel.materials)
    if (material.item_id == item_id) return &material;
  return nullptr;
}

// Asks for the reel's materials afresh: without an answer the list stays empty instead of
// offering an earlier reel's materials.
int32_t AskReel(AccountSession& session, int32_t reel_id) {
  session.activity.facture_reel.materials.clear();
  return Item_get_facture_reel_data(session, reel_id);
}

enum class Next { kMaterial, kReel, kStop };

// Fights for one material until enough is held, the stamina is spent or the fight cap is met.
Next CollectMaterial(AccountSession& session, const SessionRef& ref, const WantedReel& wanted,
                     const ReelMaterial& material) {
  session.activity.sections.clear();
  Mission_get_sections(session, MissionTown(material.mission_id));
  if (ref.Gone()) return Next::kStop;
  const int32_t mission = PickSectionMission(session, material.mission_id);
  if (mission == 0) return Next::kMaterial;
  if (mission != material.mission_id) {
    // The town's list lacks the mission: its last mission once, then the next material.
    FightMission(session, mission);
    return ref.Gone() ? Next::kStop : Next::kMaterial;
  }
  for (int fights = 0; fights < kMaxFightsPerMaterial; ++fights) {
    if (session.player.power < kMinimumPower) break;
    const ReelMaterial* now = FindMaterial(session, material.item_id);
    if (!now) return Next::kReel;
    if (!FallsShort(*now, wanted.crafts)) break;
    LogAccountLine(session, 1, "收集材料");
    FightMission(session, mission);
    if (ref.Gone()) return Next::kStop;
    const int32_t sent = AskReel(session, wanted.reel_id);
    if (ref.Gone()) return Next::kStop;
    if (!sent) break;
  }
  return session.player.power < kMinimumPower ? Next::kStop : Next::kMaterial;
}

}  // namespace

bool AnyMaterialEnabled(const AccountSession& session) {
  const Json& list = session.settings.material_collection;
  for (size_t i = 0; i < list.Size(); ++i) {
    const Json element = list.At(i);
    if (element.Size() >= 3 && IsTrue(element.At(1))) return true;
  }
  return false;
}

void RunMaterialCollection(AccountSession& session) {
  // Quests, hero missions and the mission passes share the fight and the section list.
  FeatureGuard guard(session, "mission");
  if (!guard) return;
  SessionRef ref(session);
  if (ref.Gone()) return;
  if (session.player.power < kMinimumPower || !AnyMaterialEnabled(session)) return;
  // A copy shares the value: a settings save during a wait leaves this walk's list alone.
  const Json list = session.settings.material_collection;
  const size_t reels = list.Size();
  for (size_t r = 0; r < reels; ++r) {
    const std::optional<WantedReel> wanted = ReadWantedReel(list.At(r));
    if (!wanted) continue;
    AskReel(session, wanted->reel_id);
    if (ref.Gone()) return;
    const size_t materials = session.activity.facture_reel.materials.size();
    for (size_t m = 0; m < materials; ++m) {
      // Replies during the waits replace the reel data: read the entry afresh each time.
      if (m >= session.activity.facture_reel.materials.size()) break;
      const ReelMaterial material = session.activity.facture_reel.materials[m];
      const std::optional<int32_t> type = ItemType(material.item_id);
      if (!type || *type != kCollectedItemType || !FallsShort(material, wanted->crafts)) continue;
      const Next next = CollectMaterial(session, ref, *wanted, material);
      if (next == Next::kStop) return;
      if (next == Next::kReel) break;
    }
  }
}
