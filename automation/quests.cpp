/*
 * Runs one quest pass for an account under the "mission" feature guard, and only when main, side
 * or elite quests are enabled. AcceptQuests first asks for the receivable list and accepts what
 * fits, so the player list requested next already holds those quests. WorkQuests then walks the
 * player's quests: it hands in finished ones, invites partners for dialogue ones, and fights for
 * the rest through FightForQuest. Every request waits for its reply, and a reply can rebuild the
 * session's lists. The walks therefore copy each entry, re-check positions against the live list,
 * and check the SessionRef after each request.
 */
#include "automation/quests.h"

#include <functional>
#include <string>

#include "automation/mission_fight.h"
#include "automation/mission_lookups.h"
#include "core/account_log.h"
#include "core/account_session.h"
#include "core/feature_guard.h"
#include "core/protocol.h"
#include "core/session_ref.h"
#include "requests/hero_mission_requests.h"
#include "requests/mission_requests.h"
#include "requests/partners_requests.h"
#include "requests/quest_requests.h"

namespace {

// These quest_type values are 主线, 支线 and 精英 in QuestTypeName. Daily quests (3) have no setting
// here, so they are never accepted or worked.
constexpr int32_t kMainQuest = 1;
constexpr int32_t kSideQuest = 2;
constexpr int32_t kEliteQuest = 4;
// A fight is only started while the player's power is at least 5. The value is read again before
// each fight.
constexpr int32_t kMinimumPower = 5;
// Caps the re-fights after the first fight of a main or side quest: with monsters always left and
// power kept up, 1 + 21 = 22 fights per quest per pass.
constexpr int kMaxExtraFights = 21;

bool QuestTypeEnabled(const AccountSettings& settings, int32_t type) {
  switch (type) {
    case kMainQuest:
      return settings.auto_main_quests != 0;
    case kSideQuest:
      return settings.auto_side_quests != 0;
    case kEliteQuest:
      return settings.auto_elite_quests != 0;
    default:
      return false;
  }
}

// Only called for quests whose type passed QuestTypeEnabled, so the default case means an elite
// quest.
const char* AcceptText(int32_t type) {
  switch (type) {
    case kMainQuest:
      return "接受主线任务：";
    case kSideQuest:
      return "接受支线任务：";
    default:
      return "接受精英任务：";
  }
}

// The partner list is reloaded first. The invite and its log line go out only if the reply lists
// partner_id; otherwise nothing happens.
void InvitePartner(AccountSession& session, int32_t partner_id, const char* text,
                   const SessionRef& ref) {
  // Checked on entry because InviteForQuest can call this twice, and the second call follows the
  // first call's waits.
  if (ref.Gone()) return;
  Partners_partners_list(session);
  if (ref.Gone()) return;
  for (const PartnerEntry& partner : session.partners) {
    if (partner.partner_id != partner_id) continue;
    LogAccountLine(session, 1, text);
    Partners_partners_invite(session, partner_id);
    return;
  }
}

// Only quests 21 and 224 have a partner; any other quest id sends nothing.
void InviteForQuest(AccountSession& session, int32_t quest_id, const SessionRef& ref) {
  if (quest_id == 21) InvitePartner(session, 74, "邀请[孙小圣]", ref);
  if (quest_id == 224) InvitePartner(session, 9, "邀请[苏殷殷]", ref);
}

// Accepts the receivable quests of the enabled kinds. False when the pass must end: the session
// went or a reply shortened the list under the walk.
bool AcceptQuests(AccountSession& session, const SessionRef& ref) {
  Quest_can_receive_quest(session);
  if (ref.Gone()) return false;
  // The walk is bounded by the size at the start. The live size is checked each step: a reply that
  // shortens the list ends the pass, and entries added past the start count are left for a later
  // pass.
  const size_t count = session.available_quests.size();
  for (size_t i = 0; i < count; ++i) {
    if (i >= session.available_quests.size()) return false;
    // A copy, because the accept request's wait may rebuild the vector under a reference.
    const QuestEntry quest = session.available_quests[i];
    // Only state 0 (可接) is accepted, and only when the required level does not exceed the
    // player's.
    if (quest.state != 0 || quest.required_level > session.player.level) continue;
    if (!QuestTypeEnabled(session.settings, quest.quest_type)) continue;
    LogAccountLine(session, 1, AcceptText(quest.quest_type) + quest.name);
    Quest_accept_quest(session, quest.quest_id);
    if (ref.Gone()) return false;
  }
  return true;
}

// Fights the quest's mission in its town; then, for a main or side quest, again while its
// monsters are not all killed. False when the pass must end.
bool FightForQuest(AccountSession& session, const SessionRef& ref,
                   const std::function<bool()>& stop_requested, size_t index,
                   const QuestEntry& quest) {
  const int32_t town = MissionTown(quest.mission_id);
  if (quest.quest_type == kEliteQuest) {
    session.activity.hero_missions.clear();
    HeroMission_get_hero_mission_list(session, town);
    if (ref.Gone()) return false;
    const int32_t mission = PickHeroMission(session, quest.mission_id);
    // A 0 pick means there is nothing to fight. The result is true, so the walk moves on to the
    // next quest.
    if (mission == 0) return true;
    LogAccountLine(session, 1, "副本任务:" + quest.name);
    FightMission(session, mission, stop_requested);
    // Elite quests get a single fight, with no check of kill progress.
    return !ref.Gone();
  }
  session.activity.sections.clear();
  Mission_get_sections(session, town);
  if (ref.Gone()) return false;
  const int32_t mission = PickSectionMission(session, quest.mission_id);
  if (mission == 0) return true;
  LogAccountLine(session, 1, "副本任务:" + quest.name);
  FightMission(session, mission, stop_requested);
  if (ref.Gone()) return false;
  // Refreshes the quest's progress so that the kill check below sees the counts after the fight.
  Quest_npc_info_by_questid(session, quest.quest_id);
  if (ref.Gone()) return false;
  for (int fights = 0;; ++fights) {
    // The passed copy predates the fights, so the check reads the live entry at the same position.
    // A list shortened below it ends the pass.
    if (index >= session.quests.size()) return false;
    if (session.player.power < kMinimumPower) break;
    if (!QuestNeedsMonsterKills(session.quests[index])) break;
    if (fights >= kMaxExtraFights) break;
    FightMission(session, mission, stop_requested);
    if (ref.Gone()) return false;
    Quest_npc_info_by_questid(session, quest.quest_id);
    if (ref.Gone()) return false;
  }
  return true;
}

// Hands in, invites for or fights each accepted quest of the enabled kinds.
void WorkQuests(AccountSession& session, const SessionRef& ref,
                const std::function<bool()>& stop_requested) {
  Quest_list_player_quest(session);
  if (ref.Gone()) return;
  const size_t count = session.quests.size();
  for (size_t i = 0; i < count; ++i) {
    if (i >= session.quests.size()) return;
    QuestEntry quest = session.quests[i];
    if (!QuestTypeEnabled(session.settings, quest.quest_type)) continue;
    // A side quest's info is requested before its state is read, and the entry is copied again
    // from the refreshed list.
    if (quest.quest_type == kSideQuest) {
      Quest_npc_info_by_questid(session, quest.quest_id);
      if (ref.Gone() || i >= session.quests.size()) return;
      quest = session.quests[i];
    }
    if (quest.state == 2) {
      LogAccountLine(session, 1, "完成任务：" + quest.name);
      Quest_complete_quest(session, quest.quest_id);
      if (ref.Gone()) return;
      continue;
    }
    // Only state 1 (accepted, unfinished) is worked further; -1 and 0 are skipped.
    if (quest.state != 1) continue;
    if (quest.is_dialogue) {
      InviteForQuest(session, quest.quest_id, ref);
      if (ref.Gone()) return;
      continue;
    }
    // continue rather than return: later quests may still be hand-ins or dialogue quests, which
    // need no power.
    if (session.player.power < kMinimumPower) continue;
    if (!FightForQuest(session, ref, stop_requested, i, quest)) return;
  }
}

}  // namespace

// An empty function, so only the session going away can end this pass.
void RunQuests(AccountSession& session) { RunQuestsUntil(session, {}); }

void RunQuestsUntil(AccountSession& session, const std::function<bool()>& stop_requested) {
  // Quests, hero missions and the practice automations share the fight and both mission lists.
  FeatureGuard guard(session, "mission");
  if (!guard) return;
  const SessionRef ref(session, stop_requested);
  if (ref.Gone()) return;
  const AccountSettings& settings = session.settings;
  if (!settings.auto_main_quests && !settings.auto_side_quests && !settings.auto_elite_quests)
    return;
  // A false result means the session went or the list shrank, so the pass stops before any quest
  // is worked.
  if (!AcceptQuests(session, ref)) return;
  WorkQuests(session, ref, stop_requested);
}

void InviteQuestPartner(AccountSession& session, int32_t quest_id) {
  InviteForQuest(session, quest_id, SessionRef(session));
}

void InvitePartnerSunXiaosheng(AccountSession& session) {
  InvitePartner(session, 74, "邀请[孙小圣]", SessionRef(session));
}

void InvitePartnerSuYinyin(AccountSession& session) {
  InvitePartner(session, 9, "邀请[苏殷殷]", SessionRef(session));
}

// When the result code "Quest.MONSTER" is unknown, no quest needs kills. Otherwise each condition
// is compared as element 1 < element 2: for example, [x, 3, 5] gives 3 < 5 and more fights follow.
bool QuestNeedsMonsterKills(const QuestEntry& quest) {
  const ResultCode monster = LookupResultCode("Quest.MONSTER");
  if (!monster.found || !JsonNumbersEqual(quest.condition_kind, monster.value)) return false;
  const Json& conditions = quest.conditions;
  const size_t count = conditions.Size();
  for (size_t i = 0; i < count; ++i) {
    const Json condition = conditions.At(i);
    if (JsonToDouble(condition.At(1).get()) < JsonToDouble(condition.At(2).get())) return true;
  }
  return false;
}
