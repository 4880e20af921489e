#pragma once
// Replies of Mod_Quest_Base: the player's quests and the town's receivable quests, each entry
// joined with its row of the game table "Quests" and both lists kept sorted by quest type (main,
// side, daily, elite), the conditions of one quest, and the results of accepting and handing in.
#include <string_view>
#include <vector>

#include "platform/json.h"

struct AccountSession;
struct QuestEntry;

void DispatchQuestReply(AccountSession& session, std::string_view action, const Json& reply);

void OnQuest_town_quest_show(AccountSession& session, const Json& reply);
void OnQuest_list_player_quest(AccountSession& session, const Json& reply);
void OnQuest_npc_info_by_questid(AccountSession& session, const Json& reply);
void OnQuest_can_receive_quest(AccountSession& session, const Json& reply);
void OnQuest_accept_quest(AccountSession& session, const Json& reply);
void OnQuest_complete_quest(AccountSession& session, const Json& reply);

// Ascending by quest type; quests of the same type keep their order.
void SortQuestRecords(std::vector<QuestEntry>& quests);
