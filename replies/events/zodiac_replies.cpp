/*
 * Handles Mod_Zodiac_Base replies. A challenge result is logged by its result code and kept as a
 * run of consecutive defeats. zodiac_info stores field 4 as the zodiac level. A cool-down code
 * makes the handler itself send a follow-up request for the war's cool-down time.
 */
#include "replies/events/zodiac_replies.h"

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "replies/reply_reader.h"
#include "requests/player_requests.h"

namespace {

constexpr int32_t kZodiacWar = 20;

}  // namespace

void DispatchZodiacReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "challenge") return OnZodiac_challenge(session, reply);
  if (action == "zodiac_info") return OnZodiac_zodiac_info(session, reply);
}

void OnZodiac_challenge(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // Six fields are required even though only field 0 is read, so a shorter reply is dropped
  // without a log line.
  if (r.Size() < 6) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  if (ResultCodeEquals(code, "Zodiac.SUCCESS")) {
    LogAccountLine(session, 1, "生肖挑战成功");
    // A win ends the run of defeats and a loss adds one, so after two losses and then a win the
    // counter reads 0.
    session.counters.zodiac_defeats = 0;
  } else if (ResultCodeEquals(code, "Zodiac.FAIL")) {
    LogAccountLine(session, 1, "生肖挑战失败");
    ++session.counters.zodiac_defeats;
  } else if (ResultCodeEquals(code, "Zodiac.TOP_HEAVEN") ||
             ResultCodeEquals(code, "Zodiac.NOT_ENOUGTH_PLAYER_LEVEL")) {
    LogAccountLine(session, 1, "生肖挑战失败，等级不足");
  } else if (ResultCodeEquals(code, "Zodiac.BAG_FULL")) {
    LogAccountLine(session, 1, "生肖挑战失败，背包空间不足");
  } else if (ResultCodeEquals(code, "Zodiac.CD_TIME")) {
    LogAccountLine(session, 1, "生肖挑战时间未到");
    // Its reply sets the zodiac's cool-down, which holds the next pass back.
    Player_get_player_war_cd_time(session, kZodiacWar);
  } else {
    // Any numeric code not matched above; a non-numeric one has already returned without logging.
    LogAccountLine(session, 1, "生肖挑战异常");
  }
}

void OnZodiac_zodiac_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 7) return;
  r.Read(4, session.activity.zodiac_level);
}
