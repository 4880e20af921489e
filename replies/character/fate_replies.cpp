/*
 * Fills session.activity from fate replies. get_fate_npc derives fate_npc_flag from the NPC
 * entries, and get_temp_fate rebuilds temp_fates from the fates a hunt produced; the other two
 * actions are ignored.
 */
#include "replies/character/fate_replies.h"

#include <vector>

#include "core/account_session.h"
#include "replies/reply_reader.h"

void DispatchFateReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "appoint_fate_npc") return;
  if (action == "get_fate_npc") return OnFate_get_fate_npc(session, reply);
  if (action == "get_temp_fate") return OnFate_get_temp_fate(session, reply);
  if (action == "get_scrap_amount") return;
}

void OnFate_get_fate_npc(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  std::optional<ReplyReader> npcs = r.Group(1);
  if (!npcs) return;
  const size_t count = npcs->Size();
  // An empty NPC list leaves the flag untouched rather than resetting it.
  if (count == 0) return;
  int32_t& flag = session.activity.fate_npc_flag;
  // The flag starts at 1 and rises to the highest number whose available field is 1. For example,
  // entries (3,1), (5,0) and (4,1) give 4. A malformed entry stops the scan, keeping the maximum
  // found so far.
  flag = 1;
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> npc = npcs->Group(k);
    if (!npc) return;
    std::optional<int32_t> number = npc->Int(0);
    std::optional<int32_t> available = npc->Int(1);
    if (!number || !available) return;
    if (*available == 1 && *number > flag) flag = *number;
  }
}

void OnFate_get_temp_fate(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<ReplyReader> fates = r.Group(0);
  if (!fates) return;
  std::vector<TempFate>& list = session.activity.temp_fates;
  const size_t count = fates->Size();
  // Sized before the fill, so a malformed entry leaves it and the rest as default records.
  list.assign(count, TempFate{});
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> fate = fates->Group(k);
    if (!fate) return;
    if (!fate->Read(0, list[k].value) || !fate->Read(1, list[k].value_16)) return;
  }
}
