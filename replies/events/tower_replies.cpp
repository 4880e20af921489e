#include "replies/events/tower_replies.h"

#include <optional>
#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

namespace {

// One line by the reply's code: its success or its failure text.
void LogOutcome(AccountSession& session, const Json& reply, const char* success,
                const char* failure) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  LogAccountLine(session, 1, ResultCodeEquals(code, "Tower.SUCCESS") ? success : failure);
}

}  // namespace

void DispatchTowerReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "get_tower_info") return OnTower_get_tower_info(session, reply);
  if (action == "quickly_auto_challenge") return OnTower_quickly_auto_challenge(session, reply);
  if (action == "reset_layer") return OnTower_reset_layer(session, reply);
  if (action == "start_auto_challenge") return OnTower_start_auto_challenge(session, reply);
  if (action == "start_challenge") return OnTower_start_challenge(session, reply);
}

void OnTower_get_tower_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 7) return;
  TowerState& t = session.tower;
  int32_t layer_before = 0;
  if (!r.Read(0, t.value_1) || !r.Read(1, t.challenges_left) || !r.Read(2, layer_before)) return;
  t.layer = layer_before + 1;
  if (!r.Read(3, t.value_4) || !r.Read(4, t.resets_left) || !r.Read(5, t.reset_cost)) return;
  r.Read(6, t.value_7);
}

void OnTower_reset_layer(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (!ResultCodeEquals(code, "Tower.SUCCESS")) {
    LogAccountLine(session, 1, "刷新六道失败");
    return;
  }
  TowerState& t = session.tower;
  if (!r.Read(1, t.resets_left) || !r.Read(2, t.reset_cost) || !r.Read(3, t.value_7)) return;
  LogAccountLine(session, 1, "刷新六道成功");
}

void OnTower_start_auto_challenge(AccountSession& session, const Json& reply) {
  LogOutcome(session, reply, "自动爬六道成功", "自动爬六道失败");
}

void OnTower_quickly_auto_challenge(AccountSession& session, const Json& reply) {
  LogOutcome(session, reply, "快速爬六道成功", "快速爬六道失败");
}

void OnTower_start_challenge(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 9) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (!ResultCodeEquals(code, "Tower.SUCCESS")) {
    LogAccountLine(session, 1, "六道挑战失败" + std::to_string(JsonToInt32(code)));
    return;
  }
  const json_object* outcome = r.Number(7);
  if (!outcome) return;
  if (JsonNumbersEqual(JsonToDouble(outcome), 1)) {
    LogAccountLine(session, 1, "六道挑战胜利");
    session.tower.defeats = 0;
  } else {
    LogAccountLine(session, 1, "六道挑战战败");
    ++session.tower.defeats;
  }
}
