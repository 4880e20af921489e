#pragma once
// Replies of Mod_MissionPractice_Base, the sweep (扫荡) of a main-line mission: they keep the
// battle countdown at the time the running sweep still needs and log its rounds, its final report
// and the server's refusals.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchMissionPracticeReply(AccountSession& session, std::string_view action,
                                  const Json& reply);

void OnMissionPractice_start_practice(AccountSession& session, const Json& reply);
void OnMissionPractice_notify(AccountSession& session, const Json& reply);
