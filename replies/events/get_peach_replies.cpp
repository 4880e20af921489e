/*
 * Handles peach replies. The result code and experience of a pick decide the log line and the
 * consecutive-defeat counter. peach_info stores the peaches left, and player_info is accepted and
 * ignored.
 */
#include "replies/events/get_peach_replies.h"

#include <optional>
#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

void DispatchGetPeachReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_peach") return OnGetPeach_get_peach(session, reply);
  if (action == "peach_info") return OnGetPeach_peach_info(session, reply);
  if (action == "player_info") return OnGetPeach_player_info(session, reply);
}

void OnGetPeach_get_peach(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "GetPeach.SUCCESS")) {
    std::optional<int32_t> experience = r.Int(1);
    if (!experience) return;
    // A success with no experience counts as a lost fight. Defeats rise by one per such pick and
    // reset on a pick that gives experience, e.g. lost, lost, won gives 1, 2, 0.
    if (*experience > 0) {
      LogAccountLine(session, 1, "仙桃摘取成功，经验+" + std::to_string(*experience));
      session.counters.peach_defeats = 0;
    } else {
      LogAccountLine(session, 1, "仙桃摘取失败，未战胜");
      ++session.counters.peach_defeats;
    }
  } else if (ResultCodeEquals(code, "GetPeach.FAILURE")) {
    // Only SUCCESS touches the defeat counter; refusals such as this one leave it as it was.
    LogAccountLine(session, 1, "仙桃摘取失败,元宝不足");
  } else if (ResultCodeEquals(code, "GetPeach.NOT_ENOUGH_PEACH_COUNT")) {
    LogAccountLine(session, 1, "没有仙桃可摘");
  } else {
    LogAccountLine(session, 1, "仙桃摘取失败");
  }
}

void OnGetPeach_peach_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  // Element 0 is not read; element 1 is the count kept, and the read's result is not checked.
  r.Read(1, session.counters.peaches_left);
}

void OnGetPeach_player_info(AccountSession&, const Json&) {}
