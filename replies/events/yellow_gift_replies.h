/*
 * Declares the module's dispatcher, which picks a handler by action name, and the two handlers it
 * can call.
 */
#pragma once
// Replies of Mod_YellowGift_Base: the yellow-diamond day award.
#include <string_view>

#include "platform/json.h"

struct AccountSession;

void DispatchYellowGiftReply(AccountSession& session, std::string_view action, const Json& reply);

void OnYellowGift_yellow_gift_info(AccountSession& session, const Json& reply);
void OnYellowGift_get_yellow_day_award(AccountSession& session, const Json& reply);
