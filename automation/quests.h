#pragma once
// One pass of the quests for an account: accept the receivable quests of the enabled kinds,
// hand in the finished ones and work on the accepted ones (invite a dialogue quest's partner,
// or fight the quest's mission while it still needs monster kills).
#include <cstdint>
#include <functional>

struct AccountSession;
struct QuestEntry;

void RunQuests(AccountSession& session);
// The same pass for a caller that may end it: once stop_requested() holds, no further request
// goes out (the one awaiting its reply still gets it) and a wait between requests ends.
void RunQuestsUntil(AccountSession& session, const std::function<bool()>& stop_requested);

// The partner a dialogue quest asks for: quest 21 invites 孙小圣, quest 224 苏殷殷; other quests
// invite nobody.
void InviteQuestPartner(AccountSession& session, int32_t quest_id);
void InvitePartnerSunXiaosheng(AccountSession& session);
void InvitePartnerSuYinyin(AccountSession& session);

// Whether the quest's conditions are monster kills and one of them has not reached its count.
bool QuestNeedsMonsterKills(const QuestEntry& quest);
