#include "replies/events/treasure_hunt_replies.h"

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

void DispatchTreasureHuntReply(AccountSession& session, std::string_view action,
                               const Json& reply) {
  if (action == "challenge") return OnTreasureHunt_challenge(session, reply);
  if (action == "enter_level") return OnTreasureHunt_enter_level(session, reply);
  if (action == "get_round_award") return;
  if (action == "open_panel") return OnTreasureHunt_open_panel(session, reply);
  if (action == "set_challenge_mode") return OnTreasureHunt_set_challenge_mode(session, reply);
}

void OnTreasureHunt_open_panel(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  TreasureHuntState& hunt = session.activity.treasure_hunt;
  if (!r.Read(1, hunt.level_id) || !r.Read(2, hunt.level_open)) return;
  r.Read(3, hunt.panel_value);
}

void OnTreasureHunt_enter_level(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 5) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (!ResultCodeEquals(code, "TreasureHunt.ELOR_SUCCESS")) {
    LogAccountLine(session, 1, "进入寻宝关卡失败");
    return;
  }
  TreasureHuntState& hunt = session.activity.treasure_hunt;
  if (!r.Read(1, hunt.challenge_mode) || !r.Read(2, hunt.tries_left) ||
      !r.Read(3, hunt.level_open))
    return;
  LogAccountLine(session, 1, "进入寻宝关卡");
}

void OnTreasureHunt_set_challenge_mode(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  r.Read(0, session.activity.treasure_hunt.challenge_mode);
}

void OnTreasureHunt_challenge(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 10) return;
  TreasureHuntState& hunt = session.activity.treasure_hunt;
  if (!r.Read(2, hunt.gesture) || !r.Read(5, hunt.tries_left) || !r.Read(6, hunt.level_open))
    return;
  const json_object* code = r.Number(0);
  if (!code) return;
  static const struct {
    const char* code;
    const char* line;
  } kRounds[] = {
      {"TreasureHunt.COR_WIN", "出拳胜利"},
      {"TreasureHunt.COR_LOSE", "出拳输了"},
      {"TreasureHunt.COR_DRAW", "出拳平手"},
      {"TreasureHunt.COR_FAILED", "出拳失败"},
      {"TreasureHunt.COR_BAGFULL", "出拳失败，背包满了"},
  };
  for (const auto& round : kRounds) {
    if (!ResultCodeEquals(code, round.code)) continue;
    LogAccountLine(session, 1, round.line);
    return;
  }
}
