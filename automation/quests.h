#pragma once
// One pass of the quests for an account: accept the receivable quests of the enabled kinds,
// hand in the finished ones and work on the accepted ones (invite a dialogue quest's partner,
// or fight the quest's mission while it still needs monster kills).
#include <cstdint>

struct AccountSession;
struct QuestEntry;

void RunQuests(AccountSession& session);

// The partner a dialogue quest asks for: quest 21 invites 孙小圣, quest 224 苏殷殷; other quests
// invite nobody.
void InviteQuestPartner(AccountSession& session, int32_t quest_id);
void InvitePartnerSunXiaosheng(AccountSession& session);
void InvitePartnerSuYinyin(AccountSession& session);

// Whether the quest's conditions are monster kills and one of them has not reached its count.
bool QuestNeedsMonsterKills(const QuestEntry& quest);
