/*
 * Sends the incense action to a handler that logs whether the offering succeeded, judging by
 * element 0 against Faction.SUCCESS.
 */
#include "replies/character/faction_replies.h"

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

void DispatchFactionReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "incense") return OnFaction_incense(session, reply);
}

void OnFaction_incense(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  // A missing or non-number code logs nothing.
  if (!code) return;
  LogAccountLine(session, 1, ResultCodeEquals(code, "Faction.SUCCESS") ? "祭神成功" : "祭神失败");
}
