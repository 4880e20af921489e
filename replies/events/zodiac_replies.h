#pragma once
// Replies of Mod_Zodiac_Base: the twelve zodiac challenges (十二生肖).
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchZodiacReply(AccountSession& session, std::string_view action, const Json& reply);

void OnZodiac_challenge(AccountSession& session, const Json& reply);
void OnZodiac_zodiac_info(AccountSession& session, const Json& reply);
