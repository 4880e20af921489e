/*
 * Handles the player module's replies: it stores the login id, the server time, player attributes,
 * daily counters, practice state and war cool-downs on the session, and logs login and salary
 * outcomes. Each attribute reply reads fixed element positions in one && chain, so a failed read
 * leaves the later fields as they were. The update-data reply is matched against kPlayerDataKeys
 * to find which PlayerInfo field, if any, takes the new value. The war cool-down reply is paired
 * with the oldest waiting query to pick its countdown slot.
 */
#include "replies/character/player_replies.h"

#include <string>

#include "core/account_log.h"
#include "core/account_session.h"
#include "core/protocol.h"
#include "core/request_routine.h"
#include "platform/gbk_text.h"
#include "replies/reply_reader.h"

namespace {

// Eight hours, 28800 seconds, written into the practice countdown when the own player starts
// practising.
constexpr int32_t kPracticeSeconds = 8 * 3600;

// What a player-data update changes: a 32-bit or a 64-bit field of PlayerInfo, or nothing
// for a key that is known but not kept.
struct PlayerDataKey {
  const char* code;
  // At most one of the two pointers is set in each table entry. With neither set, the key matches
  // and is then ignored.
  int32_t PlayerInfo::*field32 = nullptr;
  int64_t PlayerInfo::*field64 = nullptr;
};

// In the order the keys are tested.
const PlayerDataKey kPlayerDataKeys[] = {
    {"Player.PLAYER_LEVEL", &PlayerInfo::level},
    {"Player.PLAYER_INGOT", &PlayerInfo::ingot},
    {"Player.PLAYER_COINS", nullptr, &PlayerInfo::coins},
    {"Player.PLAYER_HEALTH", &PlayerInfo::health},
    {"Player.PLAYER_MAX_HEALTH", &PlayerInfo::max_health},
    {"Player.PLAYER_POWER", &PlayerInfo::power},
    {"Player.PLAYER_EXPERIENCE", nullptr, &PlayerInfo::experience},
    {"Player.PLAYER_MAX_EXPERIENCE", &PlayerInfo::max_experience},
    {"Player.PLAYER_TRANSPORT"},
    {"Player.PLAYER_AVATAR"},
    {"Player.PLAYER_AVATAR_CD"},
    {"Player.PLAYER_PACK_EMPTY_NUM"},
    {"Player.PLAYER_FUNCTION"},
    {"Player.PLAYER_QUEST_STATE"},
    {"Player.PLAYER_ROLE_LEVEL"},
    {"Player.PLAYER_TOWN_KEY", &PlayerInfo::town_key},
    {"Player.CAMP_SALARY"},
    {"Player.FAME", &PlayerInfo::fame},
    {"Player.FAME_LEVEL"},
    {"Player.EXTRA_POWER"},
    {"Player.MAX_EXTRA_POWER"},
    {"Player.ONLINE_GIFT"},
    {"Player.GET_ONLINE_GIFT"},
    {"Player.VIP_LEVEL", &PlayerInfo::vip_level},
    {"Player.PLAYER_DAY_QUEST"},
    {"Player.FINISH_DAY_QUEST"},
    {"Player.CAN_INCENSE_COUNT"},
    {"Player.PLAYER_SKILL", &PlayerInfo::skill_points},
    {"Player.MAX_MISSION_LOCK"},
    {"Player.STATE_POINT"},
    {"Player.TOTAL_STATE_POINT"},
    {"Player.QUEST_GIFT_BAG"},
};

// Before the login's reply the own id is unknown, and it must not pass for a reply's id 0.
}  // namespace

// Actions routed to a bare return are known and ignored; unknown actions fall through the same
// way.
void DispatchPlayerReply(AccountSession& session, std::string_view action, const Json& reply) {
  if (action == "login") return OnPlayer_login(session, reply);
  if (action == "player_first_init") return;
  if (action == "server_time") return OnPlayer_server_time(session, reply);
  if (action == "get_player_info") return OnPlayer_get_player_info(session, reply);
  if (action == "get_game_assistant_info") return OnPlayer_get_game_assistant_info(session, reply);
  if (action == "get_practice_data") return OnPlayer_get_practice_data(session, reply);
  if (action == "player_get_online_gift") return;
  if (action == "practice_notify") return OnPlayer_practice_notify(session, reply);
  if (action == "update_player_data") return OnPlayer_update_player_data(session, reply);
  if (action == "get_player_war_cd_time") return OnPlayer_get_player_war_cd_time(session, reply);
  if (action == "get_player_camp_salary") return OnPlayer_get_player_camp_salary(session, reply);
}

void OnPlayer_login(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  // Only the success code stores the id, as a decimal string from element 1, and a failed read
  // keeps the old id. The other listed codes log a reason, and unlisted codes pass silently.
  if (ResultCodeEquals(code, "Player.SUCCEED")) {
    std::optional<int32_t> player_id = r.Int(1);
    if (player_id) session.connection.player_id = std::to_string(*player_id);
  } else if (ResultCodeEquals(code, "Player.FIRST_TIME")) {
    LogAccountLine(session, 1, "登陆失败，还未创建角色");
  } else if (ResultCodeEquals(code, "Player.DUPLICATED_NICKNAME")) {
    LogAccountLine(session, 1, "登陆失败，创建角色已经存在");
  } else if (ResultCodeEquals(code, "Player.DISABLE_LOGIN")) {
    LogAccountLine(session, 1, "登陆失败，帐号被限制登陆");
  }
}

void OnPlayer_server_time(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<int32_t> now = r.Int(0);
  if (!now) return;
  session.connection.server_time = *now;
  // Each server time reply zeroes the watchdog countdown.
  session.countdowns[CountdownSlot::watchdog] = 0;
}

void OnPlayer_get_player_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // Needs 28 elements although the highest index read is 20. A shorter reply changes nothing.
  if (r.Size() < 28) return;
  PlayerInfo& p = session.player;
  // Each store runs only when the reads before it succeeded. Coins and experience keep all 64 bits
  // of the reply: a rich player's coins must not read as a negative number.
  r.Read(0, p.nickname) && r.Read(1, p.level) && r.Read(2, p.ingot) && r.Read(3, p.coins) &&
      r.Read(4, p.health) && r.Read(5, p.max_health) && r.Read(6, p.power) &&
      r.Read(7, p.experience) && r.Read(8, p.max_experience) && r.Read(9, p.current_town) &&
      r.Read(13, p.vip_level) && r.Read(16, p.main_role_id) && r.Read(17, p.role_code) &&
      r.Read(19, p.town_key) && r.Read(20, p.fame);
}

void OnPlayer_get_game_assistant_info(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  // Needs 33 elements; the highest index read is 32.
  if (r.Size() < 33) return;
  PlayerInfo& p = session.player;
  DailyCounters& d = session.counters;
  // All six of these reads must succeed before the salary flag or any counter is touched.
  if (!(r.Read(0, p.rank) && r.Read(1, p.combat_power) && r.Read(2, p.fame) &&
        r.Read(3, p.skill_points) && r.Read(4, p.partner_count) && r.Read(5, p.partner_max)))
    return;
  std::optional<int32_t> salary_taken = r.Int(13);
  if (!salary_taken) return;
  // Element 13 is 1 when the salary has been taken. Any other value marks it as available, so 0
  // gives 1.
  session.flags.salary_available = *salary_taken == 1 ? 0 : 1;
  // As above: the stores end at the first read that fails.
  r.Read(14, d.fate_hunts_left) && r.Read(15, d.faction_incense_left) &&
      r.Read(16, d.arena_challenges_left) && r.Read(17, session.countdowns[CountdownSlot::arena]) &&
      r.Read(18, d.escorts_left) && r.Read(20, d.flowers_left) && r.Read(22, d.herb_dew) &&
      r.Read(24, p.achievement) && r.Read(26, d.roll_cake_rolls_left) &&
      r.Read(27, d.worship_incense_left) && r.Read(29, d.peaches_left) &&
      r.Read(32, d.pet_feeds_left);
}

void OnPlayer_get_practice_data(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 4) return;
  int32_t& practice = session.countdowns[CountdownSlot::practice];
  // Element 2 is the practice countdown and element 3 the combat power, and practising follows the
  // countdown. If the power read fails, the countdown is already stored but the flag is not
  // updated.
  if (!r.Read(2, practice) || !r.Read(3, session.player.combat_power)) return;
  session.flags.practising = practice != 0 ? 1 : 0;
}

void OnPlayer_practice_notify(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  const json_object* code = r.Number(0);
  if (!code) return;
  SessionFlags& flags = session.flags;
  int32_t& practice = session.countdowns[CountdownSlot::practice];
  if (ResultCodeEquals(code, "Player.UPDATE_PRACTICE")) {
    flags.practising = 1;
    // The data is requested only while the countdown is still 0, so repeated updates do not
    // re-ask.
    if (practice == 0) RunRequest(session, "Mod_Player_Base", "get_practice_data", RequestArgs({}));
    return;
  }
  const bool start = ResultCodeEquals(code, "Player.START_PRACTICE");
  const bool cancel = ResultCodeEquals(code, "Player.CANCEL_PRACTICE");
  // Start and cancel carry a player id in element 1 and act only for the own player. Finish
  // carries no id and clears practice whoever it names.
  bool own = false;
  if (start || cancel) {
    std::optional<int32_t> player_id = r.Int(1);
    if (!player_id) return;
    own = IsOwnPlayerId(session, *player_id);
  }
  if (start && own) {
    flags.practising = 1;
    practice = kPracticeSeconds;
    LogAccountLine(session, 1, "开始修炼");
  } else if (ResultCodeEquals(code, "Player.FINISHED_PRACTICE")) {
    flags.practising = 0;
    practice = 0;
    LogAccountLine(session, 1, "结束修炼");
  } else if (cancel && own) {
    flags.practising = 0;
    practice = 0;
    LogAccountLine(session, 1, "取消修炼");
  }
}

void OnPlayer_update_player_data(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<ReplyReader> entries = r.Group(0);
  if (!entries) return;
  const size_t count = entries->Size();
  for (size_t k = 0; k < count; ++k) {
    std::optional<ReplyReader> entry = entries->Group(k);
    if (!entry) return;
    // Entries shorter than two elements are skipped, but an unreadable key or value ends the whole
    // update.
    if (entry->Size() < 2) continue;
    const json_object* key = entry->Number(0);
    std::optional<int64_t> value = entry->Int64(1);
    if (!key || !value) return;
    // The first matching key wins. A 32-bit field takes element 1 again through JsonToInt32, while
    // a 64-bit field takes the Int64 value, so coins and experience are not cut to 32 bits.
    for (const PlayerDataKey& known : kPlayerDataKeys) {
      if (!ResultCodeEquals(key, known.code)) continue;
      if (known.field32) session.player.*known.field32 = JsonToInt32(entry->Number(1));
      if (known.field64) session.player.*known.field64 = *value;
      break;
    }
  }
}

void OnPlayer_get_player_war_cd_time(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 1) return;
  std::optional<int32_t> seconds = r.Int(0);
  if (!seconds) return;
  Countdowns& c = session.countdowns;
  // The battle slot always takes the seconds, and one more slot, chosen below, takes them too.
  c[CountdownSlot::battle] = *seconds;
  // The activity of the query this reply answers: the oldest one that waits.
  int32_t activity = session.activity.war_activity;
  auto& queries = session.activity.war_cd_queries;
  if (!queries.empty()) {
    activity = queries.front().activity;
    queries.pop_front();
  }
  // Activities 17, 19, 20 and 23 pick their own slots; any other activity falls back to
  // mission_war.
  CountdownSlot slot = CountdownSlot::mission_war;
  switch (activity) {
    case 17:
      slot = CountdownSlot::peach_war;
      break;
    case 19:
      slot = CountdownSlot::tower_war;
      break;
    case 20:
      slot = CountdownSlot::zodiac_war;
      break;
    case 23:
      slot = CountdownSlot::heroes_war;
      break;
    default:
      break;
  }
  c[slot] = *seconds;
}

void OnPlayer_get_player_camp_salary(AccountSession& session, const Json& reply) {
  ReplyReader r(reply);
  if (r.Size() < 2) return;
  std::optional<int32_t> code = r.Int(0);
  if (!code) return;
  // Code 71 logs the amount from element 1, or nothing if that read fails. Codes 72 to 74 log
  // fixed failures, and any other code is logged with its number.
  switch (*code) {
    case 71: {
      std::optional<int32_t> amount = r.Int(1);
      if (amount) LogAccountLine(session, 1, "领取工资:" + std::to_string(*amount));
      break;
    }
    case 72:
      LogAccountLine(session, 1, "领取工资失败,已接领取过");
      break;
    case 73:
      LogAccountLine(session, 1, "领取工资失败,未到等级");
      break;
    case 74:
      LogAccountLine(session, 1, "领取工资失败");
      break;
    default:
      LogAccountLine(session, 1, "领取工资失败," + std::to_string(*code));
  }
}
