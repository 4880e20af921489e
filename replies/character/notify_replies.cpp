/*
 * Handles the notice module's replies. Only the super-gift update changes state: it sets the arena
 * reward flag when a gift's text contains the arena rank marker. The other known notices return
 * with no effect.
 */
#include "replies/character/notify_replies.h"

#include <string>

#include "core/account_session.h"
#include "platform/gbk_text.h"
#include "replies/reply_reader.h"

void DispatchNotifyReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "new_research_notify") return;
  if (action == "notify_player_mission_practice_status") return;
  if (action == "update_player_super_gift")
    return OnNotify_update_player_super_gift(session, reply);
  if (action == "change_equip") return;
}

void OnNotify_update_player_super_gift(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<ReplyReader> gifts = r.Group(0);
  if (!gifts) return;
  const std::string marker = "竞技场[排名";
  const size_t count = gifts->Size();
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> gift = gifts->Group(k);
    if (!gift) return;
    // Element 3 of each gift is its text, searched with GbkFind. The first match sets the flag and
    // ends the scan, and a gift without readable text stops the scan.
    std::optional<std::string> text = gift->Text(3);
    if (!text) return;
    if (GbkFind(*text, marker) != std::string::npos) {
      session.flags.arena_reward_available = 1;
      return;
    }
  }
}
