/*
 * Routes Mod_WorshipMars_Base replies by action name to four handlers and ignores any other
 * action. Two handlers take their replies and do nothing. incense logs whether the offering
 * succeeded, and mars_info copies the remaining incense count into the session's counters.
 */
#include "replies/events/worship_mars_replies.h"

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

void DispatchWorshipMarsReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_blessing_times_and_exp_add")
    return OnWorshipMars_get_blessing_times_and_exp_add(session, reply);
  if (action == "get_remain_incense_times")
    return OnWorshipMars_get_remain_incense_times(session, reply);
  if (action == "incense") return OnWorshipMars_incense(session, reply);
  if (action == "mars_info") return OnWorshipMars_mars_info(session, reply);
}

void OnWorshipMars_get_blessing_times_and_exp_add(AccountSession&, const Json&) {}

void OnWorshipMars_get_remain_incense_times(AccountSession&, const Json&) {}

void OnWorshipMars_incense(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // An empty reply, or a first field that is not a number, returns before anything is logged.
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  LogAccountLine(session, 1,
                 ResultCodeEquals(code, "WorshipMars.SUCCESS") ? "祭拜关公" : "祭拜关公失败");
}

void OnWorshipMars_mars_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 6) return;
  // A reply of at least six fields whose field 3 is not a number keeps the previous count.
  r.Read(3, session.counters.worship_incense_left);
}
