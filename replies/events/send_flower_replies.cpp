/*
 * Logs whether flowers were sent, and rebuilds the stored flower ranking from the ranking reply's
 * first group, one row per entry holding a player id and a name.
 */
#include "replies/events/send_flower_replies.h"

#include <optional>
#include <vector>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"

void DispatchSendFlowerReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "send_player_flower") return OnSendFlower_send_player_flower(session, reply);
  if (action == "send_flower_ranking") return OnSendFlower_send_flower_ranking(session, reply);
}

void OnSendFlower_send_player_flower(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  LogAccountLine(session, 1, ResultCodeEquals(code, "SendFlower.SUCCESS") ? "送花成功" : "送花失败");
}

void OnSendFlower_send_flower_ranking(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  std::vector<FlowerRankEntry>& ranking = session.activity.flower_ranking;
  const size_t count = entries->Size();
  // assign resizes the ranking to the reply's count and resets every row, so no old row survives.
  // A malformed row stops the fill, leaving it and later rows at their defaults.
  ranking.assign(count, FlowerRankEntry{});
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry) return;
    if (!entry->Read(0, ranking[k].player_id) || !entry->Read(1, ranking[k].name)) return;
  }
}
