#pragma once
// Replies of Mod_Research_Base: the research list (奇术: attacks and formations) with the
// player's skill points (阅历), and the answer to an upgrade.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchResearchReply(AccountSession& session, std::string_view action, const Json& reply);

// Every entry is named from ResearchTable by its id, whatever the list held before.
void OnResearch_research_list(AccountSession& session, const Json& reply);
// The reply carries no code we can read, so it is judged by its effect: a success raises the
// level of a listed research. Anything else is a refusal and changes nothing.
void OnResearch_research_upgrade(AccountSession& session, const Json& reply);

// The researches the game knows, keyed by id: [name, kind, level, description], names in GBK.
// Parsed once from the embedded table.
const Json& ResearchTable();
