#pragma once
// Replies of Mod_MissionBox_Base, the sweep boxes (扫荡宝箱): the number of boxes waiting, and
// the reward of an opened box, after which the number is asked again.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchMissionBoxReply(AccountSession& session, std::string_view action, const Json& reply);

void OnMissionBox_get_state(AccountSession& session, const Json& reply);
void OnMissionBox_get_award(AccountSession& session, const Json& reply);
